/*
 * Checks which table entry serve_asset picks for a request path, and which content type, policy
 * and log lines come with it. A ServingTable compresses small files and keeps their originals, so
 * the returned bytes show which entry answered. ServingRules runs one test body over three lists
 * of cases, while the ServingLog and ServingFailure tests look at the wording of log lines and at
 * tables without a usable index page. Captured collects what serve_asset logs.
 */
#include "core/asset_serving.h"

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <string>
#include <vector>

#include "asset_packer.h"

namespace parcelwise {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

const std::string index_page =
    "<!doctype html>\n<html lang=\"en\"><head><title>frontend</title></head>"
    "<body><div id=\"root\"></div></body></html>\n";
// The length is given because the data holds NUL bytes: without it the string would end after the
// first four of its 11 bytes.
const std::string jpeg_bytes = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);

// A small front end: the five kinds of file, plus pages that exercise each
// fallback and entries that are damaged.
class ServingTable {
 public:
  // Passing false leaves out the page that is the last fallback, so a test can do without it or
  // add a damaged one in its place.
  explicit ServingTable(bool with_index = true) {
    if (with_index) add("/index.html", index_page);
    add("/assets/index-AbCd1234.js", "console.log('app');\n");
    add("/assets/index-AbCd1234.css", "body{color:#fff}\n");
    add("/logo-p.jpg", jpeg_bytes);
    // Opens like any XML file; the extension still decides.
    add("/favicon.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
    add("/docs.html", "<!doctype html><title>docs</title>");
    add("/guide/index.html", "<!doctype html><title>guide</title>");
    add("/about/index.html", "<!doctype html><title>about</title>");
    add_damaged("/about.html");
  }

  // paths_ and stored_ run in parallel, so both must grow together. The path is moved last, since
  // the map needs it as a key first.
  void add(std::string path, std::string_view text) {
    originals_[path] = text;
    stored_.push_back(packer::brotli_compress(bytes_of(text)));
    paths_.push_back(std::move(path));
  }

  // No original is recorded, so original() throws for this path and a ServingCase cannot name it
  // as its answer.
  void add_damaged(std::string path) {
    Bytes stored = packer::brotli_compress(bytes_of("<!doctype html><title>damaged</title>"));
    stored.resize(stored.size() / 2);  // cut short: does not decompress
    stored_.push_back(std::move(stored));
    paths_.push_back(std::move(path));
  }

  // Rebuilt from the start on each call, so files added after an earlier call are included and no
  // entry appears twice.
  AssetTable table() {
    assets_.clear();
    for (std::size_t i = 0; i < paths_.size(); ++i) assets_.push_back(Asset{paths_[i], stored_[i]});
    return assets_;
  }

  // at() throws for a path that was not added, so a mistyped answered_by fails the test instead of
  // being compared with an empty text.
  const std::string& original(const std::string& path) const { return originals_.at(path); }

 private:
  std::vector<std::string> paths_;
  std::vector<Bytes> stored_;
  std::vector<Asset> assets_;
  std::map<std::string, std::string> originals_;
};

constexpr std::string_view policy = "default-src 'self'; script-src 'self' 'sha256-test'";

// Keeps the log lines of one or more calls in the order they were written. The sink holds a
// pointer to this object, so the object must outlive the sink and stay where it is.
struct Captured {
  std::vector<std::pair<LogLevel, std::string>> lines;
  LogSink sink() {
    // The view is turned into a std::string here, so the stored line does not depend on the
    // caller's buffer.
    return [this](LogLevel level, std::string_view text) { lines.emplace_back(level, text); };
  }
  std::vector<std::string> debug_lines() const {
    std::vector<std::string> out;
    for (const auto& [level, text] : lines) {
      if (level == LogLevel::debug) out.push_back(text);
    }
    return out;
  }
};

// One request and its expected answer. fallback_lines tells how far the search went: 0 for a
// direct hit, 1 for the path with ".html", 2 for its "/index.html", 3 for the index page of the
// whole table.
struct ServingCase {
  const char* request;
  const char* answered_by;  // table entry whose bytes come back
  const char* content_type;
  bool has_policy;
  int fallback_lines;  // debug lines written on the way
};

// GoogleTest finds this by argument-dependent lookup and prints the request in a failure message
// instead of the raw bytes of the struct.
void PrintTo(const ServingCase& c, std::ostream* out) { *out << c.request; }

class ServingRules : public ::testing::TestWithParam<ServingCase> {};

TEST_P(ServingRules, AnswersWithTheRightFileTypeAndPolicy) {
  const ServingCase& expected = GetParam();
  ServingTable files;
  Captured log;
  const auto served = serve_asset(expected.request, files.table(), policy, log.sink());

  // Has to be an ASSERT, because the lines below dereference the result.
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(std::string(served->body.begin(), served->body.end()), files.original(expected.answered_by));
  EXPECT_EQ(served->content_type, expected.content_type);
  if (expected.has_policy) {
    EXPECT_EQ(served->content_security_policy, std::string(policy));
  } else {
    EXPECT_FALSE(served->content_security_policy.has_value());
  }
  EXPECT_EQ(log.debug_lines().size(), static_cast<std::size_t>(expected.fallback_lines));
}

// Requests that end at an entry of their own. A trailing slash and percent-encoding cost no
// fallback step: "/index.html/" and "/index%2Ehtml" are direct hits. "/docs" misses once and finds
// "/docs.html"; "/guide/" misses "guide" and "guide.html" before "/guide/index.html" answers,
// hence 2 lines.
INSTANTIATE_TEST_SUITE_P(
    Valid, ServingRules,
    ::testing::Values(
        ServingCase{"/", "/index.html", "text/html", true, 0},
        ServingCase{"/index.html", "/index.html", "text/html", true, 0},
        ServingCase{"/index.html/", "/index.html", "text/html", true, 0},
        ServingCase{"/index%2Ehtml", "/index.html", "text/html", true, 0},
        ServingCase{"/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js", "text/javascript", false, 0},
        ServingCase{"/assets/index-AbCd1234.css", "/assets/index-AbCd1234.css", "text/css", false, 0},
        ServingCase{"/logo-p.jpg", "/logo-p.jpg", "image/jpeg", false, 0},
        ServingCase{"/favicon.svg", "/favicon.svg", "image/svg+xml", false, 0},
        ServingCase{"/docs", "/docs.html", "text/html", true, 1},
        ServingCase{"/guide/", "/guide/index.html", "text/html", true, 2}));

// Requests with no entry of their own take all three steps to the index page. "/about" stops
// earlier: the first line leads to the damaged "/about.html", the second to "/about/index.html",
// which answers, so the count is 2.
INSTANTIATE_TEST_SUITE_P(
    ClientRoutesAndMissingFiles, ServingRules,
    ::testing::Values(
        ServingCase{"/settings", "/index.html", "text/html", true, 3},
        ServingCase{"/settings/", "/index.html", "text/html", true, 3},
        ServingCase{"/listings/new", "/index.html", "text/html", true, 3},
        ServingCase{"/missing.png", "/index.html", "text/html", true, 3},
        ServingCase{"/api/stats", "/index.html", "text/html", true, 3},
        // A missing script still gets the index page, and it is typed by
        // what it is, not by what was asked for.
        ServingCase{"/assets/index-Gone0000.js", "/index.html", "text/html", true, 3},
        // A damaged entry counts as missing at its own step only.
        ServingCase{"/about", "/about/index.html", "text/html", true, 2}));

// Odd paths are treated like any unknown route: three steps, then the index page with status 200.
// "//index.html" is among them because the second slash stays part of the name, so it is no direct
// hit as "/index.html" is.
INSTANTIATE_TEST_SUITE_P(
    Hostile, ServingRules,
    ::testing::Values(
        ServingCase{"/..%2F..%2Fetc%2Fpasswd", "/index.html", "text/html", true, 3},
        ServingCase{"/../../etc/passwd", "/index.html", "text/html", true, 3},
        ServingCase{"//index.html", "/index.html", "text/html", true, 3},
        ServingCase{"/%FF%FE", "/index.html", "text/html", true, 3},
        ServingCase{"/%00.js", "/index.html", "text/html", true, 3},
        ServingCase{"/%0Aforged%20line", "/index.html", "text/html", true, 3}));

// Each miss writes one line that names the request without its leading slash and the entry tried
// next. The whole list is compared, so an added, missing or reordered step fails.
TEST(ServingLog, NamesEveryFallbackStepInOrder) {
  ServingTable files;
  Captured log;
  serve_asset("/settings", files.table(), policy, log.sink());
  EXPECT_EQ(log.debug_lines(), (std::vector<std::string>{
                                   "Asset `settings` not found; fallback to settings.html",
                                   "Asset `settings` not found; fallback to settings/index.html",
                                   "Asset `settings` not found; fallback to index.html",
                               }));
}

// Log lines show the decoded path: %E2%82%AC appears as the euro sign it encodes in UTF-8.
TEST(ServingLog, ShowsDecodedPathsAndEscapesControlCharacters) {
  ServingTable files;
  Captured euro;
  serve_asset("/%E2%82%AC", files.table(), policy, euro.sink());
  EXPECT_EQ(euro.debug_lines().front(), "Asset `\xE2\x82\xAC` not found; fallback to \xE2\x82\xAC.html");

  Captured invalid;
  serve_asset("/a%FFb", files.table(), policy, invalid.sink());
  // The byte 0xFF cannot occur in UTF-8, so it is shown as U+FFFD, the bytes EF BF BD. The literal
  // is split before the b, which would otherwise be read as a further hex digit of \xBD.
  EXPECT_EQ(invalid.debug_lines().front(), "Asset `a\xEF\xBF\xBD" "b` not found; fallback to a\xEF\xBF\xBD" "b.html");

  Captured forged;
  serve_asset("/x%0Ay", files.table(), policy, forged.sink());
  for (const auto& line : forged.debug_lines()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // The decoded line feed is written as the four characters \x0A, so one request cannot start a
  // second line in the log.
  EXPECT_EQ(forged.debug_lines().front(), "Asset `x\\x0Ay` not found; fallback to x\\x0Ay.html");
}

TEST(ServingFailure, ATableWithoutAnIndexPageAnswersNothingAndLogsAnError) {
  ServingTable files(/*with_index=*/false);
  Captured log;
  EXPECT_FALSE(serve_asset("/settings", files.table(), policy, log.sink()).has_value());
  // back() on an empty vector is undefined, so the test stops here if nothing was logged. The
  // error is expected last, after any fallback lines.
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back().first, LogLevel::error);

  // Files that are present are still served.
  Captured found;
  EXPECT_TRUE(serve_asset("/logo-p.jpg", files.table(), policy, found.sink()).has_value());
}

// The table starts without an index page so that the damaged entry is the only one at that path; a
// good one beside it could answer instead.
TEST(ServingFailure, ADamagedIndexPageAnswersNothing) {
  ServingTable files(/*with_index=*/false);
  files.add_damaged("/index.html");
  Captured log;
  EXPECT_FALSE(serve_asset("/", files.table(), policy, log.sink()).has_value());
  EXPECT_EQ(log.lines.back().first, LogLevel::error);
}

}  // namespace
}  // namespace parcelwise
