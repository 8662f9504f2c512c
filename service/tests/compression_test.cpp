// Larger JSON answers travel gzip-compressed when the request admits gzip;
// smaller ones, and answers to requests that do not admit it, stay as they are.
#include <zlib.h>

#include "support.h"

namespace pw::test {
namespace {

// Inflated independently of the service's own code; nothing when `data` is
// not a whole gzip stream.
std::optional<std::string> gunzip(const std::string& data) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return whole ? std::optional(out) : std::nullopt;
}

class CompressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 12; ++i) service.create_listing();
  }
  std::string host_request(const std::string& path, const std::optional<std::string>& accept_encoding,
                           bool close = false) {
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
    if (accept_encoding) request += "Accept-Encoding: " + *accept_encoding + "\r\n";
    if (close) request += "Connection: close\r\n";
    return request + "\r\n";
  }
  Service service;
};

TEST_F(CompressionTest, ABigListIsGzipWhenAskedAndInflatesToTheSameJson) {
  RawConnection connection(service.port());
  const Reply plain = connection.exchange(host_request("/api/listings", std::nullopt));
  ASSERT_EQ(plain.status, 200);
  ASSERT_GT(plain.body.size(), kCompressFromBytes);
  ASSERT_EQ(plain.json().size(), 12u);

  // Framed by its Content-Length, on the same connection as the request
  // before and the one after: a length left from before compression would
  // leave the connection out of step.
  const Reply packed = connection.exchange(host_request("/api/listings", "gzip, deflate, br"));
  EXPECT_EQ(packed.status, 200);
  EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
  EXPECT_EQ(packed.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_NE(packed.header("Vary").find("Accept-Encoding"), std::string::npos);
  EXPECT_LT(packed.body.size(), plain.body.size() / 3);
  EXPECT_EQ(gunzip(packed.body), plain.body);

  const Reply after = connection.exchange(host_request("/api/stats", std::nullopt));
  EXPECT_EQ(after.status, 200);
  EXPECT_TRUE(after.json().contains("totalListings")) << after.body;
}

TEST_F(CompressionTest, OnlyWhatTheRequestAdmitsAndNeverTheSmallAnswers) {
  struct Case {
    std::optional<std::string> accept_encoding;
    bool gzip;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {"", false},
      {"identity", false},
      {"br", false},
      {"deflate", false},
      {"gzip;q=0", false},
      {"gzip; q=0.000, br", false},
      {"*;q=0", false},
      {"*, gzip;q=0", false},
      {"gzip", true},
      {"GZIP", true},
      {"x-gzip", true},
      {"*", true},
      {"br;q=1.0, gzip;q=0.5", true},
      {"gzip;q=0, gzip", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept_encoding.value_or("(no Accept-Encoding)"));
    const auto replies =
        parse_replies(raw_exchange(service.port(), host_request("/api/listings", c.accept_encoding, true)));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().header("Content-Encoding"), c.gzip ? "gzip" : "");
    EXPECT_NE(replies.front().header("Vary").find("Accept-Encoding"), std::string::npos);
  }

  // Answers under the threshold are not worth the work, whatever is admitted.
  const std::string id = service.get("/api/listings").json()[0]["id"].get<std::string>();
  for (const std::string& path : std::vector<std::string>{"/api/listings/" + id, "/api/listings/999999", "/api/listings?limit=1"}) {
    SCOPED_TRACE(path);
    RawConnection connection(service.port());
    const Reply reply = connection.exchange(host_request(path, "gzip"));
    EXPECT_LT(reply.body.size(), kCompressFromBytes);
    EXPECT_EQ(reply.header("Content-Encoding"), "");
    EXPECT_FALSE(reply.json().is_discarded());
  }
}

// httplib compresses the front end's files itself; the codings it may choose
// are only those the request admits.
TEST(StaticCompression, TheFrontEndsFilesInACodingTheRequestAdmits) {
  TempDir dist;
  std::string page = "<!doctype html><title>Parcelwise</title>";
  for (int i = 0; i < 200; ++i) page += "<p>listing " + std::to_string(i) + "</p>";
  dist.write("index.html", page);
  ServiceOptions options;
  options.dist_dir = dist.path();
  Service service(options);

  struct Case {
    std::optional<std::string> accept_encoding;
    std::string coding;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {"identity", ""},
      {"gzip;q=0, br;q=0", ""},
      {"br;q=0, gzip", "gzip"},
      {"gzip, deflate", "gzip"},
      {"gzip, deflate, br", "br"},
      {"br;q=0.1", "br"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accept_encoding.value_or("(no Accept-Encoding)"));
    std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
    if (c.accept_encoding) request += "Accept-Encoding: " + *c.accept_encoding + "\r\n";
    const auto replies = parse_replies(raw_exchange(service.port(), request + "Connection: close\r\n\r\n"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().status, 200);
    EXPECT_EQ(replies.front().header("Content-Encoding"), c.coding);
    EXPECT_NE(replies.front().header("Vary").find("Accept-Encoding"), std::string::npos);
    if (c.coding == "") {
      EXPECT_EQ(replies.front().body, page);
    }
    if (c.coding == "gzip") {
      EXPECT_EQ(gunzip(replies.front().body), page);
    }
  }
}

}  // namespace
}  // namespace pw::test
