// The shell's serving lookup: a request path in, an entry of the table or the
// index page out; never something that is not in the table, never a crash.
#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_serving.h"
#include "fuzz_check.h"

namespace {

using parcelwise::Asset;

struct Entry {
  std::string path;
  std::string body;  // unique per entry, so that a body names its entry
  // tables() cuts the compressed bytes of such an entry in half, so that they no longer
  // decompress.
  bool damaged = false;
};

// The PNG body needs its explicit length of 16, because it holds NUL bytes that would otherwise
// end the string early.
const std::vector<Entry> kEntries = {
    {"/index.html", "<!doctype html><title>index</title>"},
    {"/about.html", "<!doctype html><title>about</title>"},
    {"/docs/index.html", "<!doctype html><title>docs</title>"},
    {"/assets/app-1a2b.js", "console.log('app')"},
    {"/assets/app-1a2b.css", "body{margin:0}"},
    {"/logo.svg", "<?xml version=\"1.0\"?><svg/>"},
    {"/icons/32.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
    {"/caf\xC3\xA9 menu.txt", "unicode name"},
    {"/data.json", "{\"a\":1}"},
    {"/broken.js", "never served", true},
};

// The buffer starts at the encoder's worst-case bound; the encoder writes the real length back
// through `size`, and the rest is cut off.
std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

struct Tables {
  std::vector<std::vector<std::uint8_t>> stored;
  std::vector<Asset> with_index;
  std::vector<Asset> without_index;
};

// Built on the first call and then shared by every input, so compression runs once per process.
// The tables are const, which keeps one input from affecting the next.
const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    for (const auto& entry : kEntries) {
      auto bytes = compress(entry.body);
      if (entry.damaged) bytes.resize(bytes.size() / 2);
      t.stored.push_back(std::move(bytes));
    }
    // A second loop, so that `stored` has stopped growing before an Asset is made from its
    // elements; a push_back could move them.
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      const Asset asset{kEntries[i].path, t.stored[i]};
      t.with_index.push_back(asset);
      if (kEntries[i].path != "/index.html") t.without_index.push_back(asset);
    }
    return t;
  }();
  return built;
}

// Works back from an answered body to its entry, or null when none matches. The sizes are compared
// first, which keeps std::equal within both ranges. The cast matters for bytes such as 0x89, which
// a signed char would hold as a negative number.
const Entry* entry_with_body(const std::vector<std::uint8_t>& body) {
  for (const auto& entry : kEntries) {
    if (entry.body.size() == body.size() && std::equal(body.begin(), body.end(), entry.body.begin(),
                                                       [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); })) {
      return &entry;
    }
  }
  return nullptr;
}

constexpr std::array kServedTypes = {
    "text/html", "text/css", "text/csv", "text/javascript", "text/plain", "application/json",
    "application/ld+json", "application/xml", "application/octet-stream", "application/rtf", "image/svg+xml",
    "image/png", "image/jpeg", "image/gif", "image/webp", "image/avif", "image/vnd.microsoft.icon",
    "application/pdf", "font/woff", "font/woff2", "font/ttf", "font/otf", "application/wasm", "application/zip",
    "application/gzip", "video/mp4", "video/webm", "audio/ogg", "audio/mpeg", "audio/flac", "audio/wav"};

}  // namespace

// The lowest bit of the first byte picks the table and the rest is the path: 0x01 followed by
// "/logo.svg" asks for /logo.svg in the table without an index page. A single byte gives an empty
// path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool has_index = (data[0] & 1) == 0;
  const std::string_view path(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto& table = has_index ? tables().with_index : tables().without_index;

  // The flag gathers the verdict over all lines logged during the call and is checked afterwards.
  // Reading as unsigned char lets bytes from 0x80 up pass; only those below 0x20 and 0x7F count as
  // control characters.
  bool log_is_printable = true;
  const parcelwise::LogSink log = [&](parcelwise::LogLevel, std::string_view line) {
    for (unsigned char c : line) log_is_printable = log_is_printable && c >= 0x20 && c != 0x7F;
  };
  const std::string policy = "default-src 'self'";
  const auto served = parcelwise::serve_asset(path, table, policy, log);

  PW_FUZZ_CHECK(log_is_printable, "a request path never writes a control character into the log");
  if (has_index) PW_FUZZ_CHECK(served.has_value(), "with an index page every path is answered");
  // Reached only without an index page, where no answer is a valid result and leaves nothing more
  // to check.
  if (!served) return 0;

  const Entry* entry = entry_with_body(served->body);
  PW_FUZZ_CHECK(entry != nullptr, "the answer is an entry of the table");
  PW_FUZZ_CHECK(!entry->damaged, "an entry that does not decompress is never served");
  // entry_with_body searches all of kEntries, including the index page that `without_index` lacks,
  // so an index body answered from that table is recognised and caught here.
  PW_FUZZ_CHECK(has_index || entry->path != "/index.html", "nothing answers from outside the table");
  PW_FUZZ_CHECK(served->status == 200, "a served entry is a 200");
  PW_FUZZ_CHECK(served->content_security_policy.has_value() == entry->path.ends_with(".html"),
                "pages, and only pages, carry the policy");
  PW_FUZZ_CHECK(std::find(kServedTypes.begin(), kServedTypes.end(), served->content_type) != kServedTypes.end(),
                "the content type is one the shell serves");

  // A path that names an entry exactly, as the web view sends it, is that entry.
  for (const auto& named : kEntries) {
    // Names with a space or the bytes 0x80 or 0xC3 are left out, since a web view would send them
    // percent-encoded: "/logo.svg" is compared as it stands, the "/caf..." entry is not. Both
    // pointers point into kEntries, so comparing addresses is enough.
    if (!named.damaged && path == named.path && named.path.find_first_of(" \x80\xC3") == std::string::npos) {
      PW_FUZZ_CHECK(entry == &named, "an exact path is answered by its own entry");
    }
  }
  return 0;
}
