// Writes a JPEG of the given size that compresses like a photograph (smooth
// gradients under fine noise), different for each seed, so that uploads of
// it are never the same image twice.
//   make_photo WIDTH HEIGHT SEED OUT.jpg
#include <vips/vips8>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5 || VIPS_INIT(argv[0]) != 0) {
    std::fprintf(stderr, "usage: make_photo WIDTH HEIGHT SEED OUT.jpg\n");
    return 2;
  }
  using vips::VImage;
  const int width = std::atoi(argv[1]);
  const int height = std::atoi(argv[2]);
  const double seed = std::atof(argv[3]);
  VImage x = VImage::xyz(width, height)[0];
  VImage y = VImage::xyz(width, height)[1];
  VImage r = (x * (255.0 / width) + seed * 7).cast(VIPS_FORMAT_UCHAR);
  VImage g = (y * (255.0 / height)).cast(VIPS_FORMAT_UCHAR);
  VImage b = ((x + y) * (127.0 / (width + height)) + 64).cast(VIPS_FORMAT_UCHAR);
  VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 12)->set("seed", static_cast<int>(seed)));
  VImage photo = (r.bandjoin(g).bandjoin(b) + noise).cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  photo.write_to_file(argv[4], VImage::option()->set("Q", 88));
  return 0;
}
