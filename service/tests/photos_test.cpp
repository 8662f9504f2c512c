// Photos kept by the service: each upload turned upright, stripped of every
// metadata field and stored in three sizes, once per image; refused bodies
// store nothing; a photo stays while a listing names it.
#include <vips/vips8>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "photos/photo_processing.h"
#include "support.h"

namespace pw::test {
namespace {

using vips::VImage;

// The suite reads the stored images itself, before any upload may have
// started the library in this process.
const bool vips_started = VIPS_INIT("parcelwise-service-tests") == 0;

// A missing fixture fails the test through EXPECT_TRUE but does not stop it: the caller goes on
// with an empty string, so look for the fixture's name in the log before the later failures.
// Binary mode keeps image bytes unchanged on every platform.
std::string fixture(const std::string& name) {
  std::ifstream file(PW_TEST_FIXTURES_DIR "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A width x height picture, red above and blue below, as the given type.
std::string picture(int width, int height, const char* suffix) {
  // The black image only lends its size; new_from_image fills that size with one three-band
  // colour. Red takes height / 2 rows and blue the rest, so an odd height still adds up: 25 rows
  // become 12 and 13.
  VImage red = VImage::black(width, height / 2).new_from_image(std::vector<double>{220, 20, 20});
  VImage blue = VImage::black(width, height - height / 2).new_from_image(std::vector<double>{20, 20, 220});
  // Savers need to know what the bands mean, so the joined picture is made 8 bits per band and
  // tagged as sRGB before it is written.
  VImage image = red.join(blue, VIPS_DIRECTION_VERTICAL)
                     .cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  void* buffer = nullptr;
  std::size_t size = 0;
  // The suffix picks the saver. libvips allocates the buffer and hands it over, so the bytes are
  // copied into the string before g_free releases it.
  image.write_to_buffer(suffix, &buffer, &size);
  std::string bytes(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return bytes;
}

// The empty option string leaves libvips to find the loader from the bytes themselves, not from a
// declared type. Bytes it cannot read make it throw, which fails the calling test.
VImage decoded(const std::string& bytes) {
  EXPECT_TRUE(vips_started);
  // Decoded at once: libvips reads a buffer lazily, and `bytes` may not outlive the image.
  return VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

// Sends the image as the raw request body and gives back whatever the service answers, so that
// tests can also look at refusals and repeats.
Reply upload(Service& service, const std::string& bytes, const std::string& type) {
  return service.request("POST", "/api/photos", bytes, {{"Content-Type", type}});
}

// For an image that this service has not stored yet: a repeat answers 200, not 201, and would fail
// here. Tests that expect another status call upload instead.
Json uploaded(Service& service, const std::string& bytes, const std::string& type) {
  const Reply reply = upload(service, bytes, type);
  EXPECT_EQ(reply.status, 201) << reply.body;
  return reply.json();
}

// Counts rows in the database itself, so a photo that no reply mentions would still show up.
std::int64_t stored_photos(Service& service) { return service.scalar("SELECT count(*) FROM photos"); }

// A PNG that says it is `side` x `side` pixels and holds none: a
// decompression bomb is refused by its header alone.
std::string png_claiming(std::uint32_t side) {
  // PNG writes its integers with the highest byte first, whatever the machine's own order: 10001
  // is 0x2711 and becomes the bytes 00 00 27 11.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // A chunk is length, type, data and checksum. The length counts the data alone, while the CRC
  // covers type and data; with either one wrong, a reader could refuse the file as damaged before
  // its size matters.
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
  };
  // The 13 bytes of IHDR: width, height, 8 bits per sample, colour type 2 (RGB), then the standard
  // compression and filter methods and no interlacing. The braces build a string of these five
  // byte values.
  const std::string header = be32(side) + be32(side) + std::string{8, 2, 0, 0, 0};
  // One compressed row of nothing, so that the file reads as a PNG whose
  // pixels merely run short.
  Bytef row[64];
  // Goes into compress as the room in the buffer and comes out as the number of bytes written,
  // which is the length used for IDAT below.
  uLongf row_size = sizeof row;
  const Bytef zero[2] = {0, 0};
  compress(row, &row_size, zero, sizeof zero);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
         chunk("IDAT", std::string(reinterpret_cast<const char*>(row), row_size)) + chunk("IEND", "");
}

// The TempDir has to be declared before the Service that uses these options, so that it is
// destroyed after it.
ServiceOptions on_a_file(const TempDir& dir) {
  ServiceOptions options;
  options.db_path = dir.path() + "/photos.db";
  return options;
}

TEST(Photos, EachTypeIsKeptInThreeSizes) {
  Service service;
  const struct {
    std::string type;
    std::string bytes;
    const char* original_type;
  } cases[] = {
      {"image/jpeg", picture(3000, 2000, ".jpg"), "image/jpeg"},
      {"image/png", picture(2000, 3000, ".png"), "image/png"},
      {"image/webp", picture(1700, 900, ".webp"), "image/webp"},
      {"image/heic", fixture("two-halves.heic"), "image/jpeg"},  // kept as JPEG, which every web view shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const Json photo = uploaded(service, c.bytes, c.type);
    const std::string id = photo["id"];
    // Every later request is built from this id, so a malformed one ends the test here.
    ASSERT_TRUE(is_photo_id(id)) << id;
    EXPECT_EQ(photo["url"], "/photos/" + id);
    const Reply original = service.get("/api/photos/" + id + "?size=original");
    ASSERT_EQ(original.status, 200);
    EXPECT_EQ(original.header("Content-Type"), c.original_type);
    // The reported size, width and height describe the stored original, not the upload; the two
    // differ when the service rewrites the file, as it does for HEIC.
    EXPECT_EQ(photo["bytes"], original.body.size());
    const VImage full = decoded(original.body);
    EXPECT_EQ(photo["width"], full.width());
    EXPECT_EQ(photo["height"], full.height());
    // Leaving the size out must give the same result as asking for display.
    for (const auto& [size, side] : {std::pair{"", kDisplayPhotoSide}, {"?size=display", kDisplayPhotoSide},
                                     {"?size=thumb", kThumbPhotoSide}}) {
      SCOPED_TRACE(size);
      // The resized copies are fetched under /pwise/photos and the original under /api/photos, so
      // both routes are covered.
      const Reply reply = service.get("/pwise/photos/" + id + size);
      ASSERT_EQ(reply.status, 200);
      EXPECT_EQ(reply.header("Content-Type"), "image/webp");
      EXPECT_EQ(reply.header("Cache-Control"), "private, max-age=31536000, immutable");
      EXPECT_FALSE(reply.header("ETag").empty());
      const VImage resized = decoded(reply.body);
      // The longer edge is brought down to the limit, but a smaller picture is not enlarged: min
      // takes the picture's own longer edge when that is below the limit.
      EXPECT_EQ(std::max(resized.width(), resized.height()), std::min(side, std::max(full.width(), full.height())));
    }
  }
}

TEST(Photos, AnUploadIsTurnedUprightAndLosesEveryMetadataField) {
  Service service;
  const std::string sent = fixture("turned-with-gps.jpg");  // 64 x 32, orientation 6, GPS, camera make
  // get_typeof answers 0 for a field that is absent. Without this check, a fixture stripped by
  // some tool would let the test pass while proving nothing.
  ASSERT_GT(decoded(sent).get_typeof("exif-ifd3-GPSLatitude"), 0u) << "the fixture lost its GPS tags";
  const Json photo = uploaded(service, sent, "image/jpeg");
  // Orientation 6 asks for a quarter turn, so 64 x 32 is stored as 32 x 64.
  EXPECT_EQ(photo["width"], 32);
  EXPECT_EQ(photo["height"], 64);
  const std::string id = photo["id"];
  for (const char* size : {"?size=original", "", "?size=thumb"}) {
    SCOPED_TRACE(size);
    const VImage stored = decoded(service.get("/api/photos/" + id + size).body);
    // The list ends with a null pointer and belongs to the caller. The names are copied into
    // strings, so g_strfreev can release it before the check.
    gchar** fields = vips_image_get_fields(stored.get_image());
    std::vector<std::string> kept;
    for (gchar** field = fields; *field; ++field) {
      const std::string name = *field;
      // rfind with position 0 only matches at the start, so this tests for a prefix and catches
      // each exif-ifd field as well as the whole exif block.
      if (name.rfind("exif", 0) == 0 || name.rfind("xmp", 0) == 0 || name.rfind("iptc", 0) == 0 ||
          name.rfind("icc", 0) == 0 || name == VIPS_META_ORIENTATION) {
        kept.push_back(name);
      }
    }
    g_strfreev(fields);
    EXPECT_TRUE(kept.empty()) << (kept.empty() ? "" : kept.front());
    // The fixture is red on the left: upright, red is on top.
    EXPECT_EQ(stored.width() * 2, stored.height());
    // Samples are taken an eighth from the top and from the bottom, at y = 8 and y = 56 in the 32
    // x 64 original, far from the red and blue border where compression and resizing blend the
    // colours. The first value is the red band.
    const std::vector<double> top = stored.getpoint(stored.width() / 2, stored.height() / 8);
    const std::vector<double> bottom = stored.getpoint(stored.width() / 2, stored.height() * 7 / 8);
    EXPECT_GT(top[0], 150);
    EXPECT_LT(bottom[0], 100);
  }
  // Searches the raw bytes too, since text could remain in the file without appearing as a libvips
  // field.
  const Reply original = service.get("/api/photos/" + id + "?size=original");
  EXPECT_EQ(original.body.find("PhoneMaker"), std::string::npos);
}

// An upright JPEG keeps its compressed picture as sent, without the
// segments that carry metadata.
TEST(Photos, AnUprightJpegLosesItsMetadataWithoutBeingEncodedAgain) {
  Service service;
  const std::string sent = fixture("upright-with-gps.jpg");  // 64 x 32, GPS, camera make, XMP, a comment
  const Json photo = uploaded(service, sent, "image/jpeg");
  EXPECT_EQ(photo["width"], 64);
  EXPECT_EQ(photo["height"], 32);
  const std::string original = service.get("/api/photos/" + photo["id"].get<std::string>() + "?size=original").body;
  // These are texts from the fixture's metadata segments, looked for in the raw bytes so that the
  // check does not depend on what a decoder reports.
  for (const char* gone : {"Exif", "PhoneMaker", "taken at home", "A Seller", "http://ns.adobe.com"}) {
    EXPECT_EQ(original.find(gone), std::string::npos) << gone;
  }
  EXPECT_LT(original.size(), sent.size());
  const VImage stored = decoded(original);
  EXPECT_EQ(stored.get_typeof("exif-data"), 0u);
  EXPECT_EQ(stored.get_typeof("xmp-data"), 0u);
  EXPECT_GT(stored.getpoint(8, 16)[0], 150);  // red on the left, as sent
}

TEST(Photos, TheSameImageTwiceIsOnePhoto) {
  TempDir dir;
  Service service(on_a_file(dir));
  const std::string bytes = picture(300, 200, ".png");
  const Json first = uploaded(service, bytes, "image/png");
  // Calls upload because the repeat answers 200. The whole reply must equal the first one, id
  // included, and the table must still hold a single row.
  const Reply again = upload(service, bytes, "image/png");
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json(), first);
  EXPECT_EQ(stored_photos(service), 1);
}

TEST(Photos, RefusedBodiesStoreNothing) {
  TempDir dir;
  Service service(on_a_file(dir));
  // The cases sit close to their limits: 10001 x 10001 is 100,020,001 pixels, while 10000 x 10000
  // would be exactly 100 million, and the last body is one byte over 25 MiB. The cut-off JPEG
  // keeps its first 300 bytes, so it still looks like a JPEG and fails only when it is decoded.
  const struct {
    const char* what;
    std::string bytes;
    std::string type;
    int status;
    const char* message;
  } cases[] = {
      {"text", "just some text", "image/jpeg", 400, "The body is not an image"},
      {"a GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", "image/gif", 400,
       "A photo must be sent as image/jpeg, image/png, image/webp or image/heic"},
      {"JSON", R"({"photo": 1})", "application/json", 400,
       "A photo must be sent as image/jpeg, image/png, image/webp or image/heic"},
      {"a PNG said to be a JPEG", picture(20, 20, ".png"), "image/jpeg", 400, "The body is not a jpeg image"},
      {"a cut-off JPEG", picture(400, 400, ".jpg").substr(0, 300), "image/jpeg", 400,
       "The image cannot be read: it is damaged or not what its type says"},
      {"empty", "", "image/png", 400, "The photo is empty"},
      {"over 100 million pixels", png_claiming(10'001), "image/png", 413,
       "A photo may have at most 100 million pixels"},
      {"over 25 MiB", std::string(25 * 1024 * 1024 + 1, 'x'), "image/jpeg", 413,
       "The request body is larger than 25 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = upload(service, c.bytes, c.type);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
  }
  // One count after the loop is enough: a row left by any of the cases would make it more than
  // zero.
  EXPECT_EQ(stored_photos(service), 0);
}

TEST(Photos, UnknownPhotosAndSizes) {
  Service service;
  const std::string id = uploaded(service, picture(50, 50, ".png"), "image/png")["id"];
  EXPECT_EQ(service.get("/api/photos/" + std::string(64, 'a')).status, 404);
  EXPECT_EQ(service.get("/api/photos/../etc/passwd").status, 404);
  EXPECT_EQ(service.get("/api/photos/" + id.substr(1)).message(), "Photo not found");
  // Uses a stored photo, so that the answer is about the size and not about a missing photo.
  EXPECT_EQ(service.get("/api/photos/" + id + "?size=huge").message(), "size must be one of thumb, display, original");
  // A cached copy is good for ever: its ETag answers 304 without a body.
  const Reply first = service.get("/api/photos/" + id + "?size=thumb");
  const Reply again = service.request("GET", "/api/photos/" + id + "?size=thumb", "", {{"If-None-Match", first.header("ETag")}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
}

TEST(Photos, ListingsNameStoredPhotosByTheirPath) {
  Service service;
  const std::string url = uploaded(service, picture(60, 40, ".jpg"), "image/jpeg")["url"];
  const Json listing = service.create_listing({{"photoUrls", {url, "https://img.example/2.jpg"}}});
  EXPECT_EQ(listing["photoUrls"], Json({url, "https://img.example/2.jpg"}));
  Json too_many = Json::array();
  // The limit counts entries, not different photos: 25 copies of one path are refused as one too
  // many.
  for (int i = 0; i < 25; ++i) too_many.push_back(url);
  const std::string path = "/api/listings/" + listing["id"].get<std::string>();
  EXPECT_EQ(service.patch(path, Json{{"photoUrls", too_many}}).message(), "photoUrls may hold at most 24 photos");
  // A path to a photo needs the leading slash and a well-formed id; other local paths and other
  // URL schemes are refused.
  for (const char* bad : {"/photos/abc", "/etc/passwd", "photos/x", "javascript:alert(1)"}) {
    EXPECT_EQ(service.patch(path, Json{{"photoUrls", {bad}}}).status, 400) << bad;
  }
  // Cross-listed copies share the photo.
  const Reply copies = service.post(path + "/cross-list", Json{{"marketplaces", {"MERCARI"}}});
  ASSERT_EQ(copies.status, 201) << copies.body;
  EXPECT_EQ(copies.json()[0]["photoUrls"][0], url);
}

TEST(Photos, AListedPhotoCannotBeDeleted) {
  Service service;
  const Json photo = uploaded(service, picture(60, 40, ".jpg"), "image/jpeg");
  const std::string path = "/api/photos/" + photo["id"].get<std::string>();
  const Json listing = service.create_listing({{"photoUrls", {photo["url"]}}});
  const Reply refused = service.del(path);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.message(), "The photo is shown by a listing; remove it there first");
  EXPECT_EQ(service.get(path).status, 200);
  // Setting photoUrls to null empties the listing's photos, which releases this one for deletion.
  ASSERT_EQ(service.patch("/api/listings/" + listing["id"].get<std::string>(), Json{{"photoUrls", nullptr}}).status, 200);
  EXPECT_EQ(service.del(path).status, 200);
  EXPECT_EQ(service.get(path).status, 404);
  EXPECT_EQ(service.del(path).status, 404);
}

TEST(Photos, TheSweepRemovesAPhotoADayAfterNothingNamesIt) {
  TempDir dir;
  Service service(on_a_file(dir));
  const Json kept = uploaded(service, picture(60, 40, ".jpg"), "image/jpeg");
  const Json loose = uploaded(service, picture(40, 60, ".jpg"), "image/jpeg");
  const Json listing = service.create_listing({{"photoUrls", {kept["url"]}}});
  // The sweep is called directly with the time it should take as now, so hours pass without
  // waiting.
  Store& store = service.store();
  const Millis hour = 3'600'000;
  EXPECT_EQ(store.sweep_photos(service.now() + hour), 0u);  // a new upload waits a day for its listing
  // Only the loose photo goes. This sweep also sees the kept one named, and its day of grace is
  // counted from here.
  EXPECT_EQ(store.sweep_photos(service.now() + 25 * hour), 1u);
  EXPECT_EQ(service.get("/api/photos/" + loose["id"].get<std::string>()).status, 404);
  EXPECT_EQ(service.get("/api/photos/" + kept["id"].get<std::string>()).status, 200);
  // No longer named: it goes a day after the last sweep that saw it named.
  service.set_now(service.now() + 26 * hour);
  ASSERT_EQ(service.patch("/api/listings/" + listing["id"].get<std::string>(), Json{{"photoUrls", nullptr}}).status, 200);
  // With the upload at hour 0, the clock now stands at hour 26. This sweep runs at hour 28, only 3
  // hours after the one at hour 25 that saw the photo named, so it stays; counted from the upload
  // it would already be gone. The next runs at hour 50, 25 hours after, and removes it.
  EXPECT_EQ(store.sweep_photos(service.now() + 2 * hour), 0u);
  EXPECT_EQ(store.sweep_photos(service.now() + 24 * hour), 1u);
  EXPECT_EQ(stored_photos(service), 0);
}

}  // namespace
}  // namespace pw::test
