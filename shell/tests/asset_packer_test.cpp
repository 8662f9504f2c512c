/*
 * Checks the packer that turns a built front end folder into compressed entries with script
 * hashes, and those entries into source text. The folder tests write a small tree into a
 * TemporaryFolder, call pack_folder and inspect the result or expect a std::runtime_error. The
 * table test renders one hand-made PackedFile and searches the generated text.
 */
#include "asset_packer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/brotli_decode.h"

namespace parcelwise::packer {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Gives each test a folder named after the process id and the running test, so parallel test
// processes do not share one. It must be created inside a running test, because
// current_test_info() is null elsewhere.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    path_ = fs::temp_directory_path() / ("pw-packer-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended without its destructor may have left a folder of the same name; old files
    // in it would show up in the packed list.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TemporaryFolder() { fs::remove_all(path_); }
  void write(const std::string& relative, std::string_view text) const {
    // The relative path must not start with a slash: path_ / "/x" is "/x", outside the temporary
    // folder.
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << text;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(AssetPacker, ScriptHashSourceIsTheBase64Sha256InQuotes) {
  EXPECT_EQ(sha256_hash_source(bytes_of("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  EXPECT_EQ(sha256_hash_source({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(AssetPacker, PacksEveryFileUnderItsPathAndHashesOnlyThePagesScripts) {
  TemporaryFolder dist;
  dist.write("index.html",
             "<!doctype html><script type=\"module\" crossorigin src=\"/assets/index-AbCd1234.js\"></script>"
             "<div id=\"root\"></div>");
  dist.write("assets/index-AbCd1234.js", "import('./Screen-EfGh5678.js')");
  dist.write("assets/Screen-EfGh5678.js", "console.log('screen')");
  dist.write("assets/index-AbCd1234.css", "body{}");
  dist.write("favicon.svg", "<svg/>");

  const auto files = pack_folder(dist.path());
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.path);
  // Expects byte order, not the order of writing: 'S' (0x53) sorts before 'i' (0x69), and ".css"
  // before ".js". The check of files[2] below relies on this order.
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/Screen-EfGh5678.js", "/assets/index-AbCd1234.css",
                                             "/assets/index-AbCd1234.js", "/favicon.svg", "/index.html"}));
  for (const auto& file : files) {
    const auto restored = brotli_decompress(file.stored);
    ASSERT_TRUE(restored) << file.path;
    EXPECT_EQ(restored->size(), file.original_size) << file.path;
    // A chunk is admitted by 'self'; only the page's own script is named.
    EXPECT_EQ(file.script_hash_source.empty(), file.path != "/assets/index-AbCd1234.js") << file.path;
  }
  EXPECT_EQ(files[2].script_hash_source, sha256_hash_source(bytes_of("import('./Screen-EfGh5678.js')")));
}

TEST(AssetPacker, RefusesAPageThatLoadsAMissingScript) {
  TemporaryFolder dist;
  dist.write("index.html", "<script type=\"module\" src=\"/assets/index-Gone0000.js\"></script>");
  EXPECT_THROW(pack_folder(dist.path()), std::runtime_error);
}

TEST(AssetPacker, RefusesAFolderWithoutAnIndexPage) {
  TemporaryFolder dist;
  dist.write("assets/index-AbCd1234.js", "console.log('app')");
  EXPECT_THROW(pack_folder(dist.path()), std::runtime_error);
}

TEST(AssetPacker, RendersATableThatKeepsEveryByte) {
  // Bytes that trip up naive escaping: quotes, backslashes, NUL, a hex digit
  // right after an escape, and what was once a trigraph.
  const std::string tricky = std::string("\"\\\0a?", 5) + "?=\xFF";
  // The explicit length 5 keeps the NUL, where a plain C string would end; with the three bytes
  // added after it, the text has 8.
  const std::string source = render_asset_table({PackedFile{"/odd\"name.bin", tricky.size(),
                                                             bytes_of(tricky), ""}});
  EXPECT_NE(source.find("\"/odd\\\"name.bin\""), std::string::npos);
  // All eight bytes are expected as two-digit hex escapes, even the letter a: written plainly
  // after \x00, it would be read as one more digit of that escape.
  EXPECT_NE(source.find("\\x22\\x5c\\x00\\x61\\x3f\\x3f\\x3d\\xff"), std::string::npos);
}

}  // namespace
}  // namespace parcelwise::packer
