// Build step: turns the 32 x 32 window icon into RGBA bytes compiled into
// the shell.
//   pack_window_icon <icon .png> <output .cpp>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <iostream>
#include <vector>

#include "asset_packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_window_icon <icon .png> <output .cpp>\n";
    return 2;
  }
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) loaded = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!loaded) {
    std::cerr << "pack_window_icon: " << error->message << '\n';
    return 1;
  }
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  if (width != 32 || height != 32 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    std::cerr << "pack_window_icon: the window icon must be 32 x 32 with 8-bit samples\n";
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba;
  for (int row = 0; row < height; ++row) {
    rgba.insert(rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
  }
  std::ofstream(argv[2], std::ios::binary | std::ios::trunc)
      << parcelwise::packer::render_window_icon(rgba);
}
