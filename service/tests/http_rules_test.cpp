// The rules every request passes (Host, Origin, preflight), the front end
// served at "/", and the JSON body of every answer.
#include <filesystem>

#include "support.h"

namespace pw::test {
namespace {

TEST(Cors, PreflightAdmitsTheAppOriginAndTheServiceOwnOrigin) {
  Service service;
  for (const std::string& origin :
       std::vector<std::string>{kAppOrigin, service.origin(), "http://localhost:" + std::to_string(service.port())}) {
    SCOPED_TRACE(origin);
    const Reply reply = service.request("OPTIONS", "/pwise/listings/1", "",
                                        {{"Origin", origin},
                                         {"Access-Control-Request-Method", "DELETE"},
                                         {"Access-Control-Request-Headers", "content-type"}});
    EXPECT_EQ(reply.status, 204);
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(reply.header("Access-Control-Allow-Methods"), "GET, POST, PUT, PATCH, DELETE");
    EXPECT_EQ(reply.header("Access-Control-Allow-Headers"), "Content-Type, Authorization");
    EXPECT_EQ(reply.header("Vary"), "Origin, Accept-Encoding");
  }
}

TEST(Cors, OtherOriginsAreRefused) {
  Service service;
  const std::string port = std::to_string(service.port());
  for (const std::string& origin : std::vector<std::string>{
           "https://evil.example", "null", "pwise://app.evil", "pwise://other", "http://127.0.0.1:1",
           "http://127.0.0.1", "https://127.0.0.1:" + port, "http://localhost:5177", "pwise://app/"}) {
    SCOPED_TRACE(origin);
    const Reply preflight = service.request("OPTIONS", "/pwise/listings", "",
                                            {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(preflight.status, 403);
    EXPECT_EQ(preflight.message(), "Origin not allowed");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "");
    const Reply read = service.request("GET", "/pwise/stats", "", {{"Origin", origin}});
    EXPECT_EQ(read.status, 403);
    EXPECT_EQ(read.header("Access-Control-Allow-Origin"), "");
    const Reply change = service.request("POST", "/pwise/templates", R"({"name":"x"})", {{"Origin", origin}});
    EXPECT_EQ(change.status, 403);
  }
  EXPECT_EQ(service.get("/api/templates").json(), Json::array());
}

TEST(Cors, AnswersCarryTheAdmittedOrigin) {
  Service service;
  const Reply with_origin = service.request("GET", "/pwise/stats", "", {{"Origin", kAppOrigin}});
  EXPECT_EQ(with_origin.status, 200);
  EXPECT_EQ(with_origin.header("Access-Control-Allow-Origin"), kAppOrigin);
  // Errors too, so that the page can read the message.
  const Reply error = service.request("GET", "/pwise/listings/42", "", {{"Origin", kAppOrigin}});
  EXPECT_EQ(error.status, 404);
  EXPECT_EQ(error.header("Access-Control-Allow-Origin"), kAppOrigin);
  const Reply without_origin = service.get("/api/stats");
  EXPECT_EQ(without_origin.header("Access-Control-Allow-Origin"), "");
}

TEST(Cors, AnExtraOriginCanBeAdmitted) {
  ServiceOptions options;
  options.extra_origins = {"http://localhost:5177"};
  Service service(options);
  const Reply reply = service.request("OPTIONS", "/pwise/stats", "",
                                      {{"Origin", "http://localhost:5177"}, {"Access-Control-Request-Method", "GET"}});
  EXPECT_EQ(reply.status, 204);
  EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "http://localhost:5177");
}

TEST(HostCheck, OnlyTheBoundAddressAndLocalhostWithThePort) {
  Service service;
  const std::string port = std::to_string(service.port());
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"LocalHost:" + port, 200},
      {"evil.example", 403},
      {"evil.example:" + port, 403},
      {"127.0.0.1", 403},
      {"localhost", 403},
      {"127.0.0.1:1", 403},
      {"localhost.evil.example:" + port, 403},
      {"127.0.0.1:" + port + ".evil.example", 403},
      {"127.0.0.2:" + port, 403},
      {"[::1]:" + port, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    for (const char* path : {"/api/stats", "/pwise/listings", "/"}) {
      const Reply reply = service.request("GET", path, "", {{"Host", c.host}});
      EXPECT_EQ(reply.status, path == std::string("/") && c.status == 200 ? 404 : c.status) << path;
      if (c.status == 403) {
        EXPECT_EQ(reply.message(), "Unknown host");
      }
    }
  }
  // A refused host cannot change anything either.
  EXPECT_EQ(service.request("POST", "/api/templates", R"({"name":"n"})", {{"Host", "evil.example"}}).status, 403);
}

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dist_.write("index.html", "<!doctype html><div id=\"root\"></div>");
    dist_.write("assets/index-1a2b3c.js", "console.log('app')");
    dist_.write("assets/index-4d5e6f.css", "body{}");
    dist_.write("favicon.svg", "<svg/>");
    dist_.write(".env", "SECRET=1");
    outside_.write("secret.txt", "outside the front end");
    std::filesystem::create_symlink(outside_.path() + "/secret.txt", dist_.path() + "/link.txt");
    ServiceOptions options;
    options.dist_dir = dist_.path();
    service_ = std::make_unique<Service>(options);
  }

  TempDir dist_;
  TempDir outside_;
  std::unique_ptr<Service> service_;
};

TEST_F(StaticFilesTest, FilesWithTheirTypesAndTheIndexForOtherPaths) {
  const std::string index = "<!doctype html><div id=\"root\"></div>";
  const struct {
    std::string path;
    int status;
    std::string type;
    std::string body;
    std::string cache;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/index.html", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/assets/index-1a2b3c.js", 200, "text/javascript; charset=utf-8", "console.log('app')",
       "public, max-age=31536000, immutable"},
      {"/assets/index-4d5e6f.css", 200, "text/css; charset=utf-8", "body{}", "public, max-age=31536000, immutable"},
      {"/favicon.svg", 200, "image/svg+xml", "<svg/>", "no-cache"},
      // The front end routes these itself.
      {"/listings", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/templates/new?x=1", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/apinot/stats", 200, "text/html; charset=utf-8", index, "no-cache"},
      // Nothing outside the folder, and no hidden files.
      {"/.env", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/link.txt", 200, "text/html; charset=utf-8", index, "no-cache"},
      {"/../secret.txt", 400, "application/json; charset=utf-8", R"({"message":"Bad path"})", "no-store"},
      {"/assets/../../secret.txt", 400, "application/json; charset=utf-8", R"({"message":"Bad path"})", "no-store"},
      {"/%2e%2e/%2e%2e/etc/passwd", 400, "application/json; charset=utf-8", R"({"message":"Bad path"})", "no-store"},
      {"/assets%2f..%2f..%2fsecret.txt", 400, "application/json; charset=utf-8", R"({"message":"Bad path"})",
       "no-store"},
      {"/..%5csecret.txt", 400, "application/json; charset=utf-8", R"({"message":"Bad path"})", "no-store"},
      // The operations stay JSON, never the index page.
      {"/api/unknown", 404, "application/json; charset=utf-8", R"({"message":"Not found"})", ""},
      {"/pwise", 404, "application/json; charset=utf-8", R"({"message":"Not found"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Reply reply = service_->get(c.path);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.header("Content-Type"), c.type);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.header("Cache-Control"), c.cache);
    EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
  }
}

TEST_F(StaticFilesTest, OnlyReadMethods) {
  const Reply head = service_->request("HEAD", "/");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
  const Reply post = service_->request("POST", "/index.html", "{}");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.message(), "Method not allowed");
}

TEST(StaticFiles, WithoutAFolderThereIsNoPageAtTheRoot) {
  Service service;
  const Reply reply = service.get("/");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.message(), "Not found");
}

// Every one of the 23 operations answers success with a JSON body (the
// client fails on an empty one), under both prefixes.
TEST(Operations, EverySuccessCarriesAJsonBody) {
  for (const std::string prefix : {"/api", "/pwise"}) {
    Service service;
    const std::string l = service.create_listing()["id"];
    const std::string sold = service.listing_through({"publish"})["id"];
    const std::string ref = service.get(prefix + "/listings/" + l).json()["listingId"];
    const std::string t = service.create_template()["id"];
    const struct {
      const char* method;
      std::string path;
      std::string body;
      int status;
    } calls[] = {
        {"GET", "/listings", "", 200},
        {"GET", "/listings?status=ACTIVE&limit=50", "", 200},
        {"GET", "/listings/" + l, "", 200},
        {"GET", "/listings/by-listing-id/" + ref, "", 200},
        {"POST", "/listings", R"({"pwid":"P","marketplace":"OTHER","title":"T","price":1,"condition":"GOOD"})", 201},
        {"PATCH", "/listings/" + l, R"({"title":"New title"})", 200},
        {"PATCH", "/listings/" + l + "/price", R"({"price":5})", 200},
        {"POST", "/listings/" + l + "/publish", "", 200},
        {"POST", "/listings/" + l + "/end", "", 200},
        {"POST", "/listings/" + l + "/relist", "", 200},
        {"POST", "/listings/" + sold + "/sold", R"({"soldPrice":12.5})", 200},
        {"DELETE", "/listings/" + l, "", 200},
        {"GET", "/templates", "", 200},
        {"GET", "/templates/" + t, "", 200},
        {"GET", "/templates/marketplace/EBAY", "", 200},
        {"POST", "/templates", R"({"name":"N","marketplace":"OTHER","titleTemplate":"T","descriptionTemplate":""})",
         201},
        {"PATCH", "/templates/" + t, R"({"name":"Renamed"})", 200},
        {"POST", "/templates/" + t + "/toggle-active", "", 200},
        {"DELETE", "/templates/" + t, "", 200},
        {"GET", "/stats", "", 200},
        {"GET", "/stats/marketplaces", "", 200},
        {"GET", "/stats/status", "", 200},
        {"GET", "/stats/revenue?days=90", "", 200},
        {"GET", "/stats/sell-through", "", 200},
    };
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(call.method) + " " + prefix + call.path);
      const Reply reply = service.request(call.method, prefix + call.path, call.body);
      EXPECT_EQ(reply.status, call.status) << reply.body;
      EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
      EXPECT_FALSE(reply.body.empty());
      EXPECT_FALSE(Json::parse(reply.body, nullptr, false).is_discarded());
    }
  }
}

TEST(Operations, ABodilessPostWithoutContentLengthIsAccepted) {
  Service service;
  const std::string id = service.create_listing()["id"];
  // As curl -X POST sends it: no Content-Length, no body.
  const std::string answer =
      raw_exchange(service.port(), "POST /api/listings/" + id +
                                       "/publish HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) +
                                       "\r\nContent-Type: application/json\r\n"
                                       "Connection: close\r\n\r\n");
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK") << answer;
  EXPECT_NE(answer.find("\"status\":\"ACTIVE\""), std::string::npos) << answer;
}

}  // namespace
}  // namespace pw::test
