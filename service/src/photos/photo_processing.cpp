#include "photos/photo_processing.h"

#include <openssl/evp.h>
#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>

#include "records/errors.h"

namespace pw {

namespace {

using vips::VError;
using vips::VImage;

void start_vips() {
  static std::once_flag started;
  std::call_once(started, [] {
    if (VIPS_INIT("parcelwise-service") != 0) throw std::runtime_error("libvips does not start: " + std::string(vips_error_buffer()));
    // Decoded pixels held for reuse are memory the next upload may need.
    vips_cache_set_max(0);
    // Two workers per upload: each upload has a request thread of its own,
    // so uploads side by side still use every core. Measured with
    // bench/photos/measure.sh on 15 cores: two gave the quickest 12 MP
    // upload (321 ms against 427 with one and 478 with four) and kept a
    // 48 MP upload's peak at 139 MB (287 MB with a worker per core). The
    // service also sets VIPS_CONCURRENCY as it starts (cli.cpp), which
    // libvips heeds where a later call is not enough for its buffers.
    vips_concurrency_set(2);
  });
}

std::string hex_sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xf];
  }
  return text;
}

// The loader libvips picks for the bytes, by their content, for each type.
const char* loader_for(std::string_view type) {
  if (type == "image/jpeg") return "VipsForeignLoadJpegBuffer";
  if (type == "image/png") return "VipsForeignLoadPngBuffer";
  if (type == "image/webp") return "VipsForeignLoadWebpBuffer";
  return "VipsForeignLoadHeifBuffer";
}

// The image without a metadata field. The savers' "strip" is not enough on
// its own: this libvips's WebP saver writes the EXIF block all the same.
VImage without_metadata(const VImage& image) {
  VImage bare = image.copy();
  gchar** fields = vips_image_get_fields(bare.get_image());
  for (gchar** field = fields; *field; ++field) {
    const std::string_view name = *field;
    for (std::string_view metadata : {"exif", "xmp", "iptc", "icc", "orientation", "png-comment", "heif-",
                                      "jpeg-", "webp-", "photoshop", "gainmap"}) {
      if (name.substr(0, metadata.size()) == metadata) {
        vips_image_remove(bare.get_image(), *field);
        break;
      }
    }
  }
  g_strfreev(fields);
  return bare;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void put_little_endian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// This libvips's WebP saver writes an EXIF chunk even when told to strip
// (an orientation and a resolution of its own): the chunks that hold
// metadata are dropped from the container here, with their flags.
std::string without_webp_metadata(const std::string& webp) {
  if (webp.size() < 12 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 4, "WEBP") != 0) return webp;
  std::string out = webp.substr(0, 12);
  std::size_t at = 12;
  while (at + 8 <= webp.size()) {
    const std::string kind = webp.substr(at, 4);
    const std::size_t size = little_endian(webp, at + 4);
    const std::size_t whole = 8 + size + (size & 1);
    if (at + whole > webp.size()) return webp;  // not a container this code understands: leave it
    if (kind != "EXIF" && kind != "XMP " && kind != "ICCP") {
      std::string chunk = webp.substr(at, whole);
      // VP8X flags: ICC 0x20, EXIF 0x08, XMP 0x04.
      if (kind == "VP8X" && size >= 1) chunk[8] = static_cast<char>(chunk[8] & ~0x2c);
      out += chunk;
    }
    at += whole;
  }
  put_little_endian(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// A JPEG without its metadata segments (EXIF, XMP, ICC, IPTC, comments),
// the compressed picture left as it is: no decoding, no loss. Nothing when
// the segments do not read as this code expects; the caller then encodes
// the picture anew.
std::optional<std::string> jpeg_without_metadata(std::string_view jpeg) {
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF || static_cast<unsigned char>(jpeg[1]) != 0xD8) {
    return std::nullopt;
  }
  std::string out(jpeg.substr(0, 2));
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[at + 2])) << 8 |
                               static_cast<unsigned char>(jpeg[at + 3]);
    if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
    if (marker == 0xDA) {  // start of scan: the picture itself, to the end
      out.append(jpeg.substr(at));
      return out;
    }
    const bool metadata = (marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE;
    if (!metadata) out.append(jpeg.substr(at, 2 + length));
    at += 2 + length;
  }
  return std::nullopt;
}

std::string saved(const VImage& image, const char* suffix, vips::VOption* options) {
  void* buffer = nullptr;
  std::size_t size = 0;
  without_metadata(image).write_to_buffer(suffix, &buffer, &size, options->set("strip", true));
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return std::string_view(suffix) == ".webp" ? without_webp_metadata(bytes) : bytes;
}

std::string resized(std::string_view image, int side) {
  // thumbnail_buffer shrinks while it decodes (JPEG by up to 8 on load, so
  // the smaller sizes never hold the full picture) and turns the picture
  // upright by its orientation as it goes.
  VipsBlob* blob = vips_blob_new(nullptr, image.data(), image.size());
  try {
    // A damaged picture is refused, not shown in part.
    VImage small = VImage::thumbnail_buffer(
        blob, side, VImage::option()->set("size", VIPS_SIZE_DOWN)->set("option_string", "fail=true"));
    vips_area_unref(VIPS_AREA(blob));
    return saved(small, ".webp", VImage::option()->set("Q", 82));
  } catch (...) {
    vips_area_unref(VIPS_AREA(blob));
    throw;
  }
}

}  // namespace

std::string media_type(std::string_view content_type) {
  std::string type(content_type.substr(0, content_type.find(';')));
  type.erase(0, type.find_first_not_of(" \t"));
  type.erase(type.find_last_not_of(" \t") + 1);
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type;
}

NewPhoto process_photo(std::string_view bytes, std::string_view content_type) {
  const std::string type = media_type(content_type);
  if (std::find(std::begin(kPhotoTypes), std::end(kPhotoTypes), type) == std::end(kPhotoTypes)) {
    throw bad_request("A photo must be sent as image/jpeg, image/png, image/webp or image/heic");
  }
  if (bytes.size() > kMaxPhotoBytes) throw RequestError(413, "A photo may be at most 25 MiB");
  if (bytes.empty()) throw bad_request("The photo is empty");
  start_vips();

  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  if (!loader) {
    vips_error_clear();
    throw bad_request("The body is not an image");
  }
  if (std::string_view(loader) != loader_for(type)) {
    throw bad_request("The body is not a " + type.substr(type.find('/') + 1) + " image");
  }
  try {
    // Only the header is read here: a decompression bomb is refused by its
    // size before a pixel is decoded.
    VImage image = VImage::new_from_buffer(bytes.data(), bytes.size(), "",
                                           VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true));
    if (static_cast<std::int64_t>(image.width()) * image.height() > kMaxPhotoPixels) {
      throw RequestError(413, "A photo may have at most 100 million pixels");
    }
    const bool turned = image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) > 1;
    NewPhoto photo;
    const bool sideways = turned && image.get_int(VIPS_META_ORIENTATION) >= 5;  // 5 to 8 swap the sides
    photo.width = sideways ? image.height() : image.width();
    photo.height = sideways ? image.width() : image.height();
    // An upright JPEG keeps its compressed picture as it came, without its
    // metadata segments; anything else is encoded anew, upright.
    std::optional<std::string> kept_as_sent;
    if (type == "image/jpeg" && !turned) kept_as_sent = jpeg_without_metadata(bytes);
    if (kept_as_sent) {
      photo.original_type = "image/jpeg";
      photo.original = std::move(*kept_as_sent);
    } else {
      // A turned photo is read out of order: decode it for random access
      // (libvips holds a large one in a temporary file, not in memory).
      if (turned) image = VImage::new_from_buffer(bytes.data(), bytes.size(), "", VImage::option()->set("fail", true));
      VImage upright = turned ? image.autorot() : image;
      if (type == "image/png") {
        photo.original_type = "image/png";
        photo.original = saved(upright, ".png", VImage::option()->set("compression", 6));
      } else if (type == "image/webp") {
        photo.original_type = "image/webp";
        photo.original = saved(upright, ".webp", VImage::option()->set("Q", 90));
      } else {
        // A phone's HEIC photo is kept as JPEG, which every web view shows.
        photo.original_type = "image/jpeg";
        photo.original = saved(upright.has_alpha() ? upright.flatten() : upright, ".jpg",
                               VImage::option()->set("Q", 90)->set("optimize_coding", true));
      }
    }
    photo.id = hex_sha256(photo.original);
    // The smaller sizes come from what was sent (a JPEG shrinks on load
    // there) and the thumbnail from the display size, not the full picture.
    photo.display = resized(bytes, kDisplayPhotoSide);
    photo.thumb = resized(photo.display, kThumbPhotoSide);
    return photo;
  } catch (const VError&) {
    vips_error_clear();
    throw bad_request("The image cannot be read: it is damaged or not what its type says");
  }
}

}  // namespace pw
