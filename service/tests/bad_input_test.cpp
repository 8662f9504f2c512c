// Malformed, mistyped and hostile requests: each gets its status and a
// message that says what is wrong, and none of them changes the store.
#include <cctype>
#include <cstdio>

#include "support.h"

namespace pw::test {
namespace {

struct BadRequest {
  const char* method;
  std::string path;
  std::string body;
  int status;
  std::string message;
  const char* content_type = "application/json";
};

const std::string kMarketplaces = "EBAY, AMAZON, WHATNOT, MERCARI, FACEBOOK, SHOPIFY, OTHER";

// A valid new listing with one member replaced (raw JSON text, so that NaN
// and 1e309 can be written), added, or removed (raw value nullptr).
std::string listing_with(const std::string& member, const char* raw_value) {
  std::vector<std::pair<std::string, std::string>> members = {{"pwid", "\"PWID000000009\""},
                                                              {"marketplace", "\"EBAY\""},
                                                              {"title", "\"Sony WH-1000XM5\""},
                                                              {"price", "299.99"},
                                                              {"condition", "\"NEW\""}};
  bool replaced = false;
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->first != member) continue;
    replaced = true;
    if (raw_value) {
      it->second = raw_value;
    } else {
      members.erase(it);
    }
    break;
  }
  if (!replaced && raw_value) members.emplace_back(member, raw_value);
  std::string body = "{";
  for (const auto& [key, value] : members) body += (body.size() > 1 ? "," : "") + ("\"" + key + "\":" + value);
  return body + "}";
}

std::string percent_encoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::vector<BadRequest> bad_requests() {
  const std::string listing = "/api/listings/1";
  const std::string active = "/api/listings/2";
  std::vector<BadRequest> cases = {
      // Bodies that are not a JSON object.
      {"POST", "/api/listings", "{", 400, "The request body is not valid JSON"},
      {"POST", "/api/listings", R"({"title": "a",})", 400, "The request body is not valid JSON"},
      {"POST", "/api/listings", "", 400, "A JSON body is required"},
      {"POST", "/api/listings", "[]", 400, "The request body must be a JSON object"},
      {"POST", "/api/listings", "null", 400, "The request body must be a JSON object"},
      {"POST", "/api/listings", "\"text\"", 400, "The request body must be a JSON object"},
      {"POST", "/api/listings", std::string(200'000, '['), 400, "The request body is not valid JSON"},
      {"POST", "/api/listings", std::string(100'000, '[') + std::string(100'000, ']'), 400,
       "The request body must be a JSON object"},
      {"POST", "/api/listings", "{\"title\": \"\xff\xfe\"}", 400, "The request body is not valid JSON"},
      // Prices: finite numbers >= 0 only.
      {"POST", "/api/listings", listing_with("price", "NaN"), 400, "The request body is not valid JSON"},
      {"POST", "/api/listings", listing_with("price", "Infinity"), 400, "The request body is not valid JSON"},
      {"POST", "/api/listings", listing_with("price", "1e309"), 400, "A number in the request body is too large"},
      {"POST", "/api/listings", listing_with("price", "-1e309"), 400, "A number in the request body is too large"},
      {"POST", "/api/listings", listing_with("price", "-0.01"), 400, "price must be a finite number >= 0"},
      {"POST", "/api/listings", listing_with("price", "\"189.99\""), 400, "price must be a number"},
      {"POST", "/api/listings", listing_with("price", "null"), 400, "price is required"},
      {"POST", "/api/listings", listing_with("originalPrice", "-5"), 400, "originalPrice must be a finite number >= 0"},
      // Required members, types and codes.
      {"POST", "/api/listings", listing_with("title", nullptr), 400, "title is required"},
      {"POST", "/api/listings", listing_with("title", "\"  \""), 400, "title must not be empty"},
      {"POST", "/api/listings", listing_with("title", "42"), 400, "title must be a text"},
      {"POST", "/api/listings", listing_with("pwid", nullptr), 400, "pwid is required"},
      {"POST", "/api/listings", listing_with("marketplace", "\"ebay\""), 400,
       "marketplace must be one of " + kMarketplaces},
      {"POST", "/api/listings", listing_with("marketplace", "\"EBAY \""), 400,
       "marketplace must be one of " + kMarketplaces},
      {"POST", "/api/listings", listing_with("marketplace", "0"), 400, "marketplace must be one of " + kMarketplaces},
      {"POST", "/api/listings", listing_with("condition", "\"MINT\""), 400,
       "condition must be one of NEW, OPEN_BOX, LIKE_NEW, VERY_GOOD, GOOD, ACCEPTABLE, FOR_PARTS"},
      {"POST", "/api/listings", listing_with("format", "\"RAFFLE\""), 400,
       "format must be one of FIXED_PRICE, AUCTION, BEST_OFFER"},
      {"POST", "/api/listings", listing_with("views", "-1"), 400, "views must be a whole number >= 0"},
      {"POST", "/api/listings", listing_with("views", "1.5"), 400, "views must be a whole number >= 0"},
      {"POST", "/api/listings", listing_with("views", "\"3\""), 400, "views must be a number"},
      {"POST", "/api/listings", listing_with("watchers", "1e30"), 400, "watchers must be a whole number >= 0"},
      {"POST", "/api/listings", listing_with("notes", "\"Mint\""), 400, "Unknown member: notes"},
      {"POST", "/api/listings", listing_with("status", "\"ACTIVE\""), 400,
       "status changes only through publish, sold, end and relist"},
      {"POST", "/api/listings", listing_with("id", "\"1\""), 400, "id is set by the service"},
      {"POST", "/api/listings", listing_with("soldPrice", "10"), 400, "soldPrice is set by marking the listing sold"},
      // Addresses that would run script or read files behind a link.
      {"POST", "/api/listings", listing_with("externalUrl", "\"javascript:alert(1)\""), 400,
       "externalUrl must be an http or https address"},
      {"POST", "/api/listings", listing_with("externalUrl", "\"https://\""), 400,
       "externalUrl must be an http or https address"},
      {"POST", "/api/listings", listing_with("photoUrls", "[\"file:///etc/passwd\"]"), 400,
       "photoUrls must hold only http or https addresses or stored photos (/photos/...)"},
      {"POST", "/api/listings", listing_with("photoUrls", "\"https://img.example/1.jpg\""), 400,
       "photoUrls must be a list of addresses"},
      // Changes.
      {"PATCH", listing, R"({"title": null})", 400, "title cannot be removed"},
      {"PATCH", listing, R"({"marketplace": "NOWHERE"})", 400, "marketplace must be one of " + kMarketplaces},
      {"PATCH", listing, R"({"price": 1e309})", 400, "A number in the request body is too large"},
      {"PATCH", listing, R"({"createdAt": "2020-01-01T00:00:00.000Z"})", 400, "createdAt is set by the service"},
      {"PATCH", listing, "{}x", 400, "The request body is not valid JSON"},
      {"PATCH", active + "/price", R"({"price": -3})", 400, "price must be a finite number >= 0"},
      {"PATCH", active + "/price", R"({"reason": "no price"})", 400, "price is required"},
      {"PATCH", active + "/price", R"({"price": 5, "reason": 7})", 400, "reason must be a text"},
      {"POST", active + "/sold", R"({"soldPrice": null})", 400, "soldPrice is required"},
      {"POST", active + "/sold", R"({})", 400, "soldPrice is required"},
      {"POST", active + "/sold", R"({"soldPrice": "abc"})", 400, "soldPrice must be a number"},
      {"POST", active + "/sold", R"({"soldPrice": -5})", 400, "soldPrice must be a finite number >= 0"},
      {"POST", active + "/sold", R"({"soldPrice": 5, "soldTo": ["x"]})", 400, "soldTo must be a text"},
      {"POST", active + "/sold", R"({"soldPrice": 5, "buyer": "x"})", 400, "Unknown member: buyer"},
      {"POST", active + "/sold", "", 400, "A JSON body is required"},
      // Templates.
      {"POST", "/api/templates", R"({"marketplace":"EBAY","titleTemplate":"t","descriptionTemplate":"d"})", 400,
       "name is required"},
      {"POST", "/api/templates", R"({"name":"n","marketplace":"EBAY","titleTemplate":"t"})", 400,
       "descriptionTemplate is required"},
      {"POST", "/api/templates",
       R"({"name":"n","marketplace":"EBAY","titleTemplate":"t","descriptionTemplate":"d","defaultShippingPrice":1e400})",
       400, "A number in the request body is too large"},
      {"POST", "/api/templates",
       R"({"name":"n","marketplace":"EBAY","titleTemplate":"t","descriptionTemplate":"d","defaultHandlingTime":-1})",
       400, "defaultHandlingTime must be a whole number >= 0"},
      {"PATCH", "/api/templates/1", R"({"isActive": "yes"})", 400, "isActive must be true or false"},
      {"PATCH", "/api/templates/1", R"({"defaultCondition": "SHINY"})", 400,
       "defaultCondition must be one of NEW, OPEN_BOX, LIKE_NEW, VERY_GOOD, GOOD, ACCEPTABLE, FOR_PARTS"},
      {"PATCH", "/api/templates/1", R"({"id": "2"})", 400, "id is set by the service"},
      {"GET", "/api/templates/marketplace/NOWHERE", "", 400, "marketplace must be one of " + kMarketplaces},
      // Query values.
      {"GET", "/api/listings?status=SOLDD", "", 400, "status must be one of DRAFT, ACTIVE, SOLD, ENDED, RELISTED"},
      {"GET", "/api/listings?marketplace=", "", 400, "marketplace must be one of " + kMarketplaces},
      {"GET", "/api/listings?pwid=", "", 400, "pwid must not be empty"},
      {"GET", "/api/listings?limit=0", "", 400, "limit must be a whole number from 1 to 1000000000"},
      {"GET", "/api/listings?limit=-5", "", 400, "limit must be a whole number from 1 to 1000000000"},
      {"GET", "/api/listings?limit=1.5", "", 400, "limit must be a whole number from 1 to 1000000000"},
      {"GET", "/api/listings?limit=99999999999999999999", "", 400, "limit must be a whole number from 1 to 1000000000"},
      {"GET", "/api/listings?sort=price", "", 400, "Unknown query parameter: sort"},
      {"GET", "/api/listings?status=ACTIVE&status=SOLD", "", 400, "Query parameter given twice: status"},
      {"GET", "/api/stats/revenue?days=0", "", 400, "days must be a whole number from 1 to 366"},
      {"GET", "/api/stats/revenue?days=367", "", 400, "days must be a whole number from 1 to 366"},
      {"GET", "/api/stats/revenue?days=7.5", "", 400, "days must be a whole number from 1 to 366"},
      {"GET", "/api/stats/revenue?days=+7", "", 400, "days must be a whole number from 1 to 366"},
      {"GET", "/api/stats/revenue?days=", "", 400, "days must be a whole number from 1 to 366"},
      {"GET", "/api/stats?days=7", "", 400, "Unknown query parameter: days"},
      // Ids with "/" or "?" (the client inserts them unescaped) and unknown paths.
      {"GET", "/api/listings/1/2", "", 404, "Not found"},
      {"DELETE", "/api/listings/1%2F2", "", 404, "Listing not found"},
      {"DELETE", "/api/listings/1?x", "", 400, "Unknown query parameter: x"},
      {"DELETE", "/api/listings/%3F", "", 404, "Listing not found"},
      {"DELETE", "/api/listings/1%20OR%201=1", "", 404, "Listing not found"},
      {"POST", "/api/listings/1/publish/2", "", 404, "Not found"},
      {"GET", "/api/listings/", "", 404, "Not found"},
      {"GET", "/api", "", 404, "Not found"},
      {"GET", "/api/", "", 404, "Not found"},
      {"GET", "/api/nothing", "", 404, "Not found"},
      {"GET", "/api/stats/other", "", 404, "Not found"},
      {"GET", "/apix/stats", "", 404, "Not found"},
      {"POST", "/api/stats", "{}", 405, "Method not allowed"},
      {"DELETE", "/api/listings", "", 405, "Method not allowed"},
      // Size and type of the body.
      {"POST", "/api/listings", std::string(2 * 1024 * 1024, ' ') + "{}", 413, "The request body is larger than 1 MiB"},
      {"POST", "/api/listings", listing_with("title", "\"x\""), 415, "Content-Type must be application/json",
       "text/plain"},
      {"POST", "/api/listings", "title=x", 415, "Content-Type must be application/json",
       "application/x-www-form-urlencoded"},
      {"DELETE", listing, "", 415, "Content-Type must be application/json", "text/plain"},
      {"POST", active + "/end", "", 415, "Content-Type must be application/json", "multipart/form-data; boundary=x"},
  };
  return cases;
}

std::string snapshot(Service& service) {
  return service.get("/api/listings").body + service.get("/api/templates").body + service.get("/api/stats").body;
}

TEST(BadInput, EachIsRefusedWithItsStatusAndMessageAndChangesNothing) {
  Service service;
  service.create_listing();
  service.listing_through({"publish"});
  service.create_template();
  const std::string before = snapshot(service);

  for (const auto& c : bad_requests()) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 120));
    const Reply reply = service.request(c.method, c.path, c.body, {{"Content-Type", c.content_type}});
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(reply.message(), c.message);
  }
  EXPECT_EQ(snapshot(service), before);
  EXPECT_EQ(service.integrity_check(), "ok");
}

// A store that fails underneath (a damaged or tampered database): the caller
// gets a plain 500, the details go to the log only.
TEST(BadInput, StoreFailuresAnswer500WithoutDetails) {
  const struct {
    const char* sabotage;
    const char* path;
    const char* detail;  // what the log says and the answer must not
  } cases[] = {
      {"DROP TABLE listing_totals", "/stats", "no such table"},
      {"UPDATE listings SET marketplace = 'EBAY2'", "/listings", "EBAY2"},
      {"DROP TABLE templates", "/templates", "no such table"},
      {"DROP TABLE daily_sales", "/stats/revenue", "no such table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sabotage);
    TempDir dir;
    const std::string path = dir.path() + "/listings.db";
    SqliteStore store(path, 1);
    Api api(store, [] { return kDefaultNow; });
    ASSERT_EQ(api.handle({"POST", "/listings", {}, listing_with("title", "\"Kept\"")}).status, 201);
    {
      sqlite::Connection saboteur(path);
      saboteur.execute(c.sabotage);
    }
    testing::internal::CaptureStderr();
    const ApiResponse response = api.handle({"GET", c.path, {}, ""});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.serialised(), R"({"message":"Internal error"})");
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
  }
}

TEST(BadInput, QuotesAndSqlTextAreStoredVerbatim) {
  Service service;
  const std::vector<std::string> titles = {
      "Robert'); DROP TABLE listings;--",
      R"(" OR "1"="1)",
      "50% off_ \\ backslash \\\\ and 'quotes'",
      "Ünïcødé ✓ 📦 ﷽",
      std::string("nul\0inside", 10),
      "%s %n {{brand}} <script>alert(1)</script>",
  };
  for (const auto& title : titles) {
    const Json created = service.create_listing({{"title", title}, {"pwid", title}});
    ASSERT_EQ(created["title"], title);
    const std::string id = created["id"].get<std::string>();
    EXPECT_EQ(service.get("/api/listings/" + id).json()["title"], title);
    const Json found = service.get("/api/listings?pwid=" + percent_encoded(title)).json();
    ASSERT_EQ(found.size(), 1u) << title;
    EXPECT_EQ(found[0]["pwid"], title);
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), titles.size());
  EXPECT_EQ(service.integrity_check(), "ok");
}

}  // namespace
}  // namespace pw::test
