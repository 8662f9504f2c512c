// The 1 MiB body limit (16 MiB for an import) holds however the body is
// framed: with a Content-Length, in chunks, or in chunks that never end.
#include <cstdio>

#include "support.h"

namespace pw::test {
namespace {

// A valid new listing, padded with trailing spaces (still valid JSON) to
// exactly `size` bytes.
std::string listing_body(std::size_t size) {
  std::string body = Json{
      {"pwid", "PWID000000042"},
      {"marketplace", "EBAY"},
      {"title", "Padded listing"},
      {"price", 10},
      {"condition",
       "NEW"}}.dump();
  body.append(size - body.size(), ' ');
  return body;
}

// `body` as chunks of at most `chunk_size` bytes; `finished` adds the last
// (empty) chunk.
std::string chunked(const std::string& body, std::size_t chunk_size, bool finished = true) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += chunk_size) {
    const std::string chunk = body.substr(at, chunk_size);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    out += size + chunk + "\r\n";
  }
  if (finished) out += "0\r\n\r\n";
  return out;
}

std::string request_head(const Service& service, const std::string& path, const std::string& framing) {
  return "POST " + path + " HTTP/1.1\r\nHost: " + service.origin().substr(7) +
         "\r\nContent-Type: application/json\r\n" + framing + "\r\n";
}

std::size_t listing_count(Service& service) { return service.get("/api/listings").json().size(); }

constexpr std::size_t kLimit = kMaxBodyBytes;

TEST(BodyLimit, HoldsForEveryFramingOfTheBody) {
  const std::string too_large = "The request body is larger than 1 MiB";
  const struct {
    const char* what;
    std::string framing;  // the headers that frame the body
    std::string body;     // as sent on the wire
    int status;
  } cases[] = {
      {"length at the limit", "Content-Length: " + std::to_string(kLimit) + "\r\n", listing_body(kLimit), 201},
      {"length over the limit", "Content-Length: " + std::to_string(kLimit + 1) + "\r\n", listing_body(kLimit + 1),
       413},
      {"chunked at the limit", "Transfer-Encoding: chunked\r\n", chunked(listing_body(kLimit), 64 * 1024), 201},
      {"chunked just under the limit", "Transfer-Encoding: chunked\r\n", chunked(listing_body(kLimit - 1), 4096), 201},
      {"chunked one byte over", "Transfer-Encoding: chunked\r\n", chunked(listing_body(kLimit + 1), 64 * 1024), 413},
      {"chunked 2 MiB", "Transfer-Encoding: chunked\r\n", chunked(listing_body(2 * kLimit), 64 * 1024), 413},
      {"chunked 2 MiB in one chunk", "Transfer-Encoding: chunked\r\n", chunked(listing_body(2 * kLimit), 2 * kLimit),
       413},
      // Chunked wins over a Content-Length that claims a small body.
      {"chunked 2 MiB under a small length", "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n",
       chunked(listing_body(2 * kLimit), 64 * 1024), 413},
  };
  for (const std::string prefix : {"/api", "/pwise"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(prefix + " " + c.what);
      Service service;
      const std::string raw = raw_exchange(
          service.port(), request_head(service, prefix + "/listings", c.framing + "Connection: close\r\n") + c.body);
      const std::vector<Reply> replies = parse_replies(raw);
      ASSERT_EQ(replies.size(), 1u) << raw.substr(0, 300);
      EXPECT_EQ(replies[0].status, c.status) << replies[0].body.substr(0, 300);
      EXPECT_EQ(replies[0].header("Content-Type"), "application/json; charset=utf-8");
      if (c.status == 413) {
        EXPECT_EQ(replies[0].message(), too_large);
        EXPECT_EQ(listing_count(service), 0u);
      } else {
        EXPECT_EQ(replies[0].json()["title"], "Padded listing");
        EXPECT_EQ(listing_count(service), 1u);
      }
    }
  }
}

// Every path that takes a body is held to the limit, also one that names
// no operation (a line break in the path once slipped past the routes, and
// with them past the limit).
TEST(BodyLimit, HoldsOnEveryPathAndMethod) {
  Service service;
  const std::string id = service.create_listing()["id"];
  const std::string before = service.get("/api/listings").body;
  const struct {
    const char* method;
    std::string path;
  } cases[] = {
      {"PATCH", "/api/listings/" + id},
      {"PATCH", "/api/listings/" + id + "/price"},
      {"POST", "/api/listings/" + id + "/publish"},
      {"POST", "/api/templates"},
      {"DELETE", "/api/listings/" + id},
      {"POST", "/api/listings/%0A"},
      {"POST", "/api/nothing%0D%0Ahere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    std::string head = request_head(service, c.path, "Transfer-Encoding: chunked\r\nConnection: close\r\n");
    head.replace(0, 4, c.method);
    const std::vector<Reply> replies =
        parse_replies(raw_exchange(service.port(), head + chunked(std::string(2 * kLimit, ' '), 64 * 1024)));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 413);
    EXPECT_EQ(replies[0].message(), "The request body is larger than 1 MiB");
  }
  EXPECT_EQ(service.get("/api/listings").body, before);
}

// An import of one listing, padded to exactly `size` bytes.
std::string import_body(std::size_t size) {
  std::string body = R"({"listings": [)" + listing_body(200) + "]}";
  body.append(size - body.size(), ' ');
  return body;
}

TEST(BodyLimit, OnlyAnImportTakesUpTo16MiB) {
  constexpr std::size_t kImportLimit = kMaxImportBodyBytes;
  const std::string small_limit = "The request body is larger than 1 MiB";
  const std::string import_limit = "The request body is larger than 16 MiB";
  const std::string length = "Content-Length: ";
  const std::string chunks = "Transfer-Encoding: chunked\r\n";
  const struct {
    const char* what;
    std::string path;
    std::string framing;
    std::string body;
    int status;
    std::string message;  // for a 413
  } cases[] = {
      {"import at 16 MiB", "/api/listings/import", length + std::to_string(kImportLimit) + "\r\n",
       import_body(kImportLimit), 201, ""},
      {"import at 16 MiB in chunks", "/pwise/listings/import", chunks, chunked(import_body(kImportLimit), 256 * 1024),
       201, ""},
      {"import of 2 MiB, its name encoded", "/api/listings/%69mport", chunks,
       chunked(import_body(2 * kLimit), 64 * 1024), 201, ""},
      {"import one byte over", "/api/listings/import", length + std::to_string(kImportLimit + 1) + "\r\n",
       import_body(kImportLimit + 1), 413, import_limit},
      {"import one byte over in chunks", "/api/listings/import", chunks,
       chunked(import_body(kImportLimit + 1), 256 * 1024), 413, import_limit},
      {"create at 2 MiB", "/api/listings", length + std::to_string(2 * kLimit) + "\r\n", listing_body(2 * kLimit), 413,
       small_limit},
      {"batch at 2 MiB", "/api/listings/batch", chunks, chunked(std::string(2 * kLimit, ' '), 64 * 1024), 413,
       small_limit},
      {"a path that is no operation at 2 MiB", "/api/listings/import/x", length + std::to_string(2 * kLimit) + "\r\n",
       std::string(2 * kLimit, ' '), 413, small_limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service service;
    const std::string raw =
        raw_exchange(service.port(), request_head(service, c.path, c.framing + "Connection: close\r\n") + c.body);
    const std::vector<Reply> replies = parse_replies(raw);
    ASSERT_EQ(replies.size(), 1u) << raw.substr(0, 300);
    EXPECT_EQ(replies[0].status, c.status) << replies[0].body.substr(0, 300);
    if (c.status == 413) {
      EXPECT_EQ(replies[0].message(), c.message);
      EXPECT_EQ(listing_count(service), 0u);
    } else {
      EXPECT_EQ(replies[0].json()["created"], 1);
      EXPECT_EQ(listing_count(service), 1u);
    }
  }
}

// The refused body is read to its end, so the next request on the same
// connection is understood.
TEST(BodyLimit, TheConnectionServesTheNextRequestAfterARefusal) {
  Service service;
  RawConnection connection(service.port());
  const Reply refused = connection.exchange(request_head(service, "/api/listings", "Transfer-Encoding: chunked\r\n") +
                                            chunked(listing_body(2 * kLimit), 64 * 1024));
  EXPECT_EQ(refused.status, 413);
  const Reply next = connection.exchange(request_head(service, "/api/listings", "Transfer-Encoding: chunked\r\n") +
                                         chunked(listing_body(500), 100));
  EXPECT_EQ(next.status, 201);
  EXPECT_EQ(listing_count(service), 1u);
}

// A client that stops sending in the middle of its body: the request ends
// when the read times out, nothing is stored, and the service goes on.
TEST(BodyLimit, AChunkedBodyThatNeverEndsTimesOut) {
  ServiceOptions options;
  options.read_timeout_seconds = 1;
  Service service(options);
  for (const std::size_t size : {std::size_t{1000}, 2 * kLimit}) {
    SCOPED_TRACE(size);
    const std::string raw = raw_exchange(
        service.port(), request_head(service, "/api/listings", "Transfer-Encoding: chunked\r\nConnection: close\r\n") +
                            chunked(listing_body(size), 64 * 1024, /*finished=*/false));
    const std::vector<Reply> replies = parse_replies(raw);
    ASSERT_EQ(replies.size(), 1u) << raw.substr(0, 300);
    EXPECT_EQ(replies[0].status, size > kLimit ? 413 : 400);
    EXPECT_EQ(replies[0].message(),
              size > kLimit ? "The request body is larger than 1 MiB" : "The request body could not be read");
  }
  EXPECT_EQ(listing_count(service), 0u);
  EXPECT_EQ(service.create_listing()["title"], "Apple AirPods Pro 2nd Gen - Open Box");
}

}  // namespace
}  // namespace pw::test
