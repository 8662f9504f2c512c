// The table compiled into this build against the front end it was made from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "asset_packer.h"
#include "core/app_description.h"
#include "core/asset_serving.h"
#include "core/brotli_decode.h"
#include "core/build_settings.h"

namespace parcelwise {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, since the two stream
// iterators then compare equal.
std::vector<std::uint8_t> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFrontEnd, HoldsExactlyTheBuildOutputByteForByte) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(PW_DIST_DIR)) {
    // Paths are rewritten to the table's form: assets/a.js below the output directory becomes
    // /assets/a.js.
    if (entry.is_regular_file()) on_disk.insert("/" + fs::relative(entry.path(), PW_DIST_DIR).generic_string());
  }
  std::set<std::string> embedded;
  for (const Asset& asset : embedded_front_end().assets) {
    // Probe pages have no counterpart in the build output, so they stay out of the set comparison
    // and may occur only in an automation build.
    if (asset.path.starts_with("/__probe/")) {
      EXPECT_TRUE(build_settings::automation) << "a release build carries no probe page";
      continue;
    }
    embedded.insert(std::string(asset.path));
    const auto bytes = brotli_decompress(asset.stored);
    ASSERT_TRUE(bytes) << asset.path;
    EXPECT_TRUE(*bytes == read_file(fs::path(PW_DIST_DIR) / std::string(asset.path.substr(1))))
        << asset.path << " differs from the build output (was the front end rebuilt after packing?)";
    // Compression can enlarge a tiny file a little: a 10-byte file passes with up to 73 stored
    // bytes.
    EXPECT_LT(asset.stored.size(), bytes->size() + 64) << asset.path;
  }
  // Comparing whole sets catches both a file missing from the table and an entry with no file
  // behind it.
  EXPECT_EQ(embedded, on_disk);
  EXPECT_TRUE(embedded.contains("/index.html"));
  EXPECT_TRUE(embedded.contains("/logo-p.jpg"));
  EXPECT_TRUE(embedded.contains("/favicon.svg"));
}

TEST(EmbeddedFrontEnd, PagesCarryThePolicyWithTheBundlesHash) {
  std::string script_path;
  // The part of the bundle's name between "index-" and ".js" is not fixed here, so the script is
  // found by pattern; if several match, the last one is used.
  for (const Asset& asset : embedded_front_end().assets) {
    if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".js")) script_path = asset.path;
  }
  // An empty path has to stop the test here, as substr(1) on it would throw.
  ASSERT_FALSE(script_path.empty());
  // Hashed from the file on disk, so a header made from a different bundle fails the comparison
  // below.
  const std::string hash = packer::sha256_hash_source(read_file(fs::path(PW_DIST_DIR) / script_path.substr(1)));

  const AppDescription description = build_app_description();
  const std::string expected = std::string("default-src 'self'; connect-src 'self' ") +
                               build_settings::service_origin +
                               "; img-src 'self' data: https: " + build_settings::service_origin +
                               "; style-src 'self' 'unsafe-inline'; script-src 'self' " + hash;
  EXPECT_EQ(description.security.page_header, expected);

  const LogSink quiet = [](LogLevel, std::string_view) {};
  // The page at "/" must carry the policy, while the script is served without one.
  const auto page = serve_asset("/", description.assets, description.security.page_header, quiet);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_security_policy, expected);
  const auto script = serve_asset(script_path, description.assets, description.security.page_header, quiet);
  ASSERT_TRUE(script);
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_FALSE(script->content_security_policy);
  const auto logo = serve_asset("/logo-p.jpg", description.assets, description.security.page_header, quiet);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->content_type, "image/jpeg");
}

TEST(EmbeddedFrontEnd, WindowIconIs32By32Rgba) {
  // 32 by 32 pixels at four bytes each make 4096 bytes.
  EXPECT_EQ(embedded_window_icon().size(), 4096u);
  EXPECT_EQ(build_app_description().icon.width, 32);
}

}  // namespace
}  // namespace parcelwise
