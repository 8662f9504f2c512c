// Content typing in the shell: a path and a file's first bytes in, one of the
// types the shell serves out.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/content_type.h"
#include "fuzz_check.h"

namespace {

// The count must match the list: a larger one would fill up with empty views, and served() would
// then accept an empty type.
constexpr std::array<std::string_view, 31> kServedTypes = {
    "text/html", "text/css", "text/csv", "text/javascript", "text/plain", "application/json",
    "application/ld+json", "application/xml", "application/octet-stream", "application/rtf", "image/svg+xml",
    "image/png", "image/jpeg", "image/gif", "image/webp", "image/avif", "image/vnd.microsoft.icon",
    "application/pdf", "font/woff", "font/woff2", "font/ttf", "font/otf", "application/wasm", "application/zip",
    "application/gzip", "video/mp4", "video/webm", "audio/ogg", "audio/mpeg", "audio/flac", "audio/wav"};

bool served(std::string_view type) {
  return std::find(kServedTypes.begin(), kServedTypes.end(), type) != kServedTypes.end();
}

// The cast to unsigned char is required, as std::toupper is undefined for negative values other
// than EOF, and fuzzed paths hold any byte.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Takes what follows the last dot of the whole path, in lower case: "a/B.SVG" gives "svg". No dot,
// or a dot at the end, gives an empty string; "a.b/c" gives "b/c", which equals no extension
// tested below.
std::string extension_of(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

// Input: one byte with the path's length, the path, then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The length byte is capped by what is left: with 10 bytes and a first byte of 3, the path takes
  // 3 and the file 6; with 5 bytes and a first byte of 200, the path takes 4 and the file is
  // empty.
  const std::size_t path_size = std::min<std::size_t>(data[0], size - 1);
  const std::string_view path(reinterpret_cast<const char*>(data) + 1, path_size);
  const std::span<const std::uint8_t> bytes(data + 1 + path_size, size - 1 - path_size);

  // The combined answer is set beside the two it can be drawn from, so the checks below can tell
  // which of them should have won.
  const std::string_view type = parcelwise::content_type_for(path, bytes);
  const std::string_view by_extension = parcelwise::content_type_from_extension(path);
  const auto by_signature = parcelwise::content_type_from_signature(bytes);
  const std::string extension = extension_of(path);

  PW_FUZZ_CHECK(served(type), "the served type is one of the shell's");
  PW_FUZZ_CHECK(served(by_extension), "the extension's type is one of the shell's");
  if (by_signature) PW_FUZZ_CHECK(served(*by_signature), "the signature's type is one of the shell's");

  PW_FUZZ_CHECK(parcelwise::content_type_from_extension(ascii_upper(path)) == by_extension,
                "extensions are read case-insensitively");
  if (extension == "svg") PW_FUZZ_CHECK(type == "image/svg+xml", "an .svg file is SVG whatever it opens with");
  // Holds in one direction only: a .txt file may still get another type from its first bytes.
  if (type == "text/plain") PW_FUZZ_CHECK(extension == "txt", "plain text is served only for .txt files");
  // A text/plain signature counts as no signature here. The .svg case is exempt because its type
  // is already fixed by the check above.
  if (!by_signature || *by_signature == "text/plain") {
    PW_FUZZ_CHECK(extension == "svg" || type == by_extension, "without a signature the extension decides");
  }

  // Markup is found after any leading white space, so more of it changes nothing.
  if (by_signature && (*by_signature == "text/html" || *by_signature == "application/xml")) {
    // Only markup is tried this way: binary formats are known by bytes at fixed offsets, which
    // three extra bytes in front would shift.
    std::vector<std::uint8_t> indented = {' ', '\n', '\t'};
    indented.insert(indented.end(), bytes.begin(), bytes.end());
    PW_FUZZ_CHECK(parcelwise::content_type_from_signature(indented) == by_signature,
                  "leading white space does not change what markup is");
  }
  return 0;
}
