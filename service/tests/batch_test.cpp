// One action on many listings: each item on its own, results in the order of
// the ids, a malformed request refused whole.
#include <chrono>

#include "rules/lifecycle.h"
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

// "EVENT" or "EVENT: detail" per history entry.
std::vector<std::string> events_of(Service& service, const std::string& id) {
  std::vector<std::string> events;
  for (const auto& e : service.get("/api/listings/" + id + "/history").json()) {
    std::string text = e["event"];
    if (e.contains("detail")) text += ": " + e["detail"].get<std::string>();
    events.push_back(text);
  }
  return events;
}

using Events = std::vector<std::string>;

// The listings' ids, for a batch body.
Json ids_of(const std::vector<Json>& listings) {
  Json ids = Json::array();
  for (const auto& l : listings) ids.push_back(id_of(l));
  return ids;
}

TEST(Batch, EachActionChangesEveryListingAndWritesItsHistory) {
  const struct {
    const char* what;
    std::vector<std::string> path;  // how each listing gets to its starting status
    Json body;                      // without ids
    const char* status;             // afterwards
    double price;                   // afterwards
    std::string event;              // the last history entry
  } cases[] = {
      {"publish", {}, {{"action", "publish"}}, "ACTIVE", 19.99, "PUBLISHED"},
      {"publish an ended one", {"publish", "end"}, {{"action", "publish"}}, "ACTIVE", 19.99, "PUBLISHED"},
      {"end", {"publish"}, {{"action", "end"}}, "ENDED", 19.99, "ENDED"},
      {"end a relisted one", {"publish", "end", "relist"}, {{"action", "end"}}, "ENDED", 19.99, "ENDED"},
      {"relist", {"publish", "end"}, {{"action", "relist"}}, "RELISTED", 19.99, "RELISTED"},
      {"fixed price",
       {"publish"},
       {{"action", "price"}, {"price", 15}},
       "ACTIVE",
       15,
       "PRICE_CHANGED: 19.99 to 15.00: bulk change"},
      {"price down 10 %",
       {},
       {{"action", "price"}, {"percent", -10}},
       "DRAFT",
       17.99,
       "PRICE_CHANGED: 19.99 to 17.99: bulk change"},
      {"price of an ended one up 12.5 %",
       {"publish", "end"},
       {{"action", "price"}, {"percent", 12.5}},
       "ENDED",
       22.49,
       "PRICE_CHANGED: 19.99 to 22.49: bulk change"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service service;
    const std::vector<Json> listings = {service.listing_through(c.path, {{"price", 19.99}}),
                                        service.listing_through(c.path, {{"price", 19.99}})};
    service.advance(60'000);
    Json body = c.body;
    body["ids"] = ids_of(listings);
    const Reply reply = service.post("/api/listings/batch", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json results = reply.json()["results"];
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string id = id_of(listings[i]);
      EXPECT_EQ(results[i]["id"], id);
      EXPECT_EQ(results[i]["status"], 200);
      EXPECT_FALSE(results[i].contains("message"));
      const Json stored = service.get("/api/listings/" + id).json();
      EXPECT_EQ(results[i]["listing"], stored);
      EXPECT_EQ(stored["status"], c.status);
      EXPECT_EQ(stored["price"], c.price);
      EXPECT_EQ(stored["updatedAt"], "2026-02-09T14:04:11.512Z");
      EXPECT_EQ(events_of(service, id).back(), c.event);
    }
  }
}

TEST(Batch, DeleteRemovesTheListingsAndTheirHistory) {
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  Service service(options);
  const Json sold = service.listing_through({"publish", "sold"});
  const Json draft = service.create_listing();
  const Json kept = service.create_listing();
  const Reply reply = service.post("/api/listings/batch", {{"action", "delete"}, {"ids", ids_of({sold, draft})}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json results = reply.json()["results"];
  // A deleted listing answers as it was, as the single delete does.
  EXPECT_EQ(results[0], Json({{"id", id_of(sold)}, {"status", 200}, {"listing", sold}}));
  EXPECT_EQ(results[1], Json({{"id", id_of(draft)}, {"status", 200}, {"listing", draft}}));
  EXPECT_EQ(service.get("/api/listings/" + id_of(sold)).status, 404);
  EXPECT_EQ(service.get("/api/listings/" + id_of(draft) + "/history").status, 404);
  EXPECT_EQ(events_of(service, id_of(kept)), Events{"CREATED"});
  EXPECT_EQ(service.scalar("SELECT count(*) FROM listing_events WHERE listing NOT IN (SELECT id FROM listings)"), 0);
}

// Each item is applied on its own: refusals and unknown ids sit between
// successes, in the order asked, and change nothing of their listing.
TEST(Batch, MixedOutcomesInRequestOrder) {
  Service service;
  const Json draft = service.create_listing();
  const Json active = service.listing_through({"publish"});
  const Json sold = service.listing_through({"publish", "sold"});
  const Json relisted = service.listing_through({"publish", "end", "relist"});
  const Json ended = service.listing_through({"publish", "end"});
  const std::string unknown = "999999";
  const std::string not_found = "Listing not found";

  const struct {
    Json body;
    std::vector<std::string> ids;
    std::vector<int> statuses;
    std::vector<std::string> messages;  // "" for a 200
  } cases[] = {
      {{{"action", "end"}},
       {id_of(active), unknown, id_of(draft), id_of(sold), id_of(relisted)},
       {200, 404, 409, 409, 200},
       {"", not_found, "A draft listing cannot be ended", "A sold listing cannot be ended", ""}},
      {{{"action", "publish"}},
       {id_of(sold), id_of(ended), unknown, id_of(active)},
       {409, 200, 404, 200},
       {"A sold listing cannot be published", "", not_found, ""}},
      {{{"action", "relist"}},
       {id_of(draft), id_of(ended), id_of(sold)},
       {409, 409, 409},
       {"A draft listing cannot be relisted", "An active listing cannot be relisted",
        "A sold listing cannot be relisted"}},
      {{{"action", "price"}, {"percent", 10}},
       {unknown, id_of(sold), id_of(draft)},
       {404, 409, 200},
       {not_found, "The price of a sold listing cannot change", ""}},
      {{{"action", "price"}, {"price", 5}},
       {id_of(sold), id_of(relisted)},
       {409, 200},
       {"The price of a sold listing cannot change", ""}},
      {{{"action", "delete"}}, {unknown, id_of(ended)}, {404, 200}, {not_found, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    std::map<std::string, std::pair<std::string, std::string>> refused_before;  // listing and history
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      if (c.statuses[i] == 409) {
        refused_before[c.ids[i]] = {service.get("/api/listings/" + c.ids[i]).body,
                                    service.get("/api/listings/" + c.ids[i] + "/history").body};
      }
    }
    service.advance(1000);
    Json body = c.body;
    body["ids"] = c.ids;
    const Reply reply = service.post("/pwise/listings/batch", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json results = reply.json()["results"];
    ASSERT_EQ(results.size(), c.ids.size());
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(results[i]["id"], c.ids[i]);
      EXPECT_EQ(results[i]["status"], c.statuses[i]);
      if (c.statuses[i] == 200) {
        EXPECT_FALSE(results[i].contains("message"));
        EXPECT_EQ(results[i]["listing"]["id"], c.ids[i]);
      } else {
        EXPECT_EQ(results[i]["message"], c.messages[i]);
        EXPECT_FALSE(results[i].contains("listing"));
      }
    }
    for (const auto& [id, before] : refused_before) {
      EXPECT_EQ(service.get("/api/listings/" + id).body, before.first);
      EXPECT_EQ(service.get("/api/listings/" + id + "/history").body, before.second);
    }
  }
}

TEST(Batch, PercentChangesRoundToWholeCents) {
  const struct {
    double price;
    double percent;
    double expected;
  } cases[] = {
      {19.99, 10, 21.99},     // 21.989
      {19.99, -10, 17.99},    // 17.991
      {19.99, -90, 2.00},     // 1.999
      {19.99, 1000, 219.89},  // the largest rise: eleven times
      {10, 12.5, 11.25},      //
      {100, 0, 100},          //
      {0.05, 10, 0.06},       // half a cent, up
      {0.15, 50, 0.23},       // 0.225
      {1.15, -50, 0.58},      // 0.575, held in binary as 0.57499999...
      {1.005, 0, 1.01},       // a price with a half cent in it
      {0.05, -90, 0.01},      // 0.005
      {0.04, -90, 0.00},      // 0.004: nothing left; a price of 0 is allowed, as for one listing
      {0, 50, 0},             //
      {1e12, 1000, 1.1e13},   // large, still exact in cents
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " " + std::to_string(c.percent));
    EXPECT_EQ(price_after_percent(c.price, c.percent), c.expected);
  }
  EXPECT_THROW(price_after_percent(1e308, 1000), RequestError);

  // The same rule on the wire, and what a price too large to hold answers.
  Service service;
  const Json cheap = service.create_listing({{"price", 1.15}});
  const Json huge = service.create_listing({{"price", 1e308}});
  const Reply reply =
      service.post("/api/listings/batch", {{"action", "price"}, {"percent", -50}, {"ids", ids_of({cheap, huge})}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["results"][0]["listing"]["price"], 0.58);
  EXPECT_EQ(reply.json()["results"][1]["status"], 200);
  EXPECT_EQ(reply.json()["results"][1]["listing"]["price"], 5e307);
  const Reply rise =
      service.post("/api/listings/batch", {{"action", "price"}, {"percent", 1000}, {"ids", {id_of(huge)}}});
  EXPECT_EQ(rise.json()["results"][0],
            Json({{"id", id_of(huge)}, {"status", 409}, {"message", "The new price is too large"}}));
}

TEST(Batch, MalformedRequestsAreRefusedWholeAndChangeNothing) {
  Service service;
  const std::string a = id_of(service.create_listing());
  const std::string b = id_of(service.listing_through({"publish"}));
  Json thousand_and_one = Json::array();
  for (int i = 1; i <= 1001; ++i) thousand_and_one.push_back(std::to_string(i));
  const auto with = [&](Json body, const Json& ids) {
    body["ids"] = ids;
    return body.dump();
  };
  const Json two = {a, b};
  const struct {
    const char* what;
    std::string body;
    std::string message;
  } cases[] = {
      {"no body", "", "A JSON body is required"},
      {"not JSON", "{\"action\": \"end\", ", "The request body is not valid JSON"},
      {"not an object", "[\"end\"]", "The request body must be a JSON object"},
      {"no action", Json{{"ids", two}}.dump(), "action is required"},
      {"unknown action", with({{"action", "sell"}}, two), "action must be one of publish, end, relist, delete, price"},
      {"action in capitals", with({{"action", "END"}}, two),
       "action must be one of publish, end, relist, delete, price"},
      {"action not a text", with({{"action", 1}}, two), "action must be one of publish, end, relist, delete, price"},
      {"no ids", Json{{"action", "end"}}.dump(), "ids is required"},
      {"ids null", with({{"action", "end"}}, nullptr), "ids is required"},
      {"ids not a list", with({{"action", "end"}}, a), "ids must be a list of listing ids"},
      {"ids empty", with({{"action", "end"}}, Json::array()), "ids must name at least one listing"},
      {"1001 ids", with({{"action", "end"}}, thousand_and_one), "ids must name at most 1000 listings"},
      {"an id twice", with({{"action", "end"}}, {a, b, a}), "ids names " + a + " twice"},
      {"a number", with({{"action", "end"}}, {a, 2}), "ids must hold only listing ids, such as \"42\""},
      {"null id", with({{"action", "end"}}, {nullptr}), "ids must hold only listing ids, such as \"42\""},
      {"price without amount", with({{"action", "price"}}, two), "A price change needs price or percent"},
      {"price and percent", with({{"action", "price"}, {"price", 5}, {"percent", 5}}, two),
       "Give price or percent, not both"},
      {"percent under -90", with({{"action", "price"}, {"percent", -90.01}}, two),
       "percent must be a number from -90 to 1000"},
      {"percent over 1000", with({{"action", "price"}, {"percent", 1000.5}}, two),
       "percent must be a number from -90 to 1000"},
      {"percent as text", with({{"action", "price"}, {"percent", "10"}}, two),
       "percent must be a number from -90 to 1000"},
      {"percent too large for a double", R"({"action": "price", "percent": 1e400, "ids": ["1"]})",
       "A number in the request body is too large"},
      {"negative price", with({{"action", "price"}, {"price", -1}}, two), "price must be a finite number >= 0"},
      {"price as text", with({{"action", "price"}, {"price", "5"}}, two), "price must be a number"},
      {"price for publish", with({{"action", "publish"}, {"price", 5}}, two),
       "price and percent belong only to the price action"},
      {"percent for delete", with({{"action", "delete"}, {"percent", 5}}, two),
       "price and percent belong only to the price action"},
      {"unknown member", with({{"action", "end"}, {"reason", "x"}}, two), "Unknown member: reason"},
  };
  const std::string before = store_snapshot(service);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = service.request("POST", "/api/listings/batch", c.body);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
    EXPECT_EQ(store_snapshot(service), before);
  }
}

// An id that no listing could have names no listing, as GET /listings/{id}
// answers 404 for it: its own 404 result, and the other ids are applied.
TEST(Batch, AnIdThatIsNoListingIdGetsItsOwnNotFound) {
  Service service;
  const std::string active = id_of(service.listing_through({"publish"}));
  const std::string other = id_of(service.listing_through({"publish"}));
  const std::vector<std::string> strangers = {"no-such-listing", "0", "0" + other, "-1", "1; DROP TABLE listings", ""};
  Json ids = Json::array({active});
  for (const auto& s : strangers) ids.push_back(s);
  const Reply reply = service.post("/api/listings/batch", Json{{"action", "end"}, {"ids", ids}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json results = reply.json()["results"];
  ASSERT_EQ(results.size(), strangers.size() + 1);
  EXPECT_EQ(results[0]["status"], 200);
  for (std::size_t i = 0; i < strangers.size(); ++i) {
    SCOPED_TRACE(strangers[i]);
    EXPECT_EQ(results[i + 1], Json({{"id", strangers[i]}, {"status", 404}, {"message", "Listing not found"}}));
  }
  EXPECT_EQ(service.get("/api/listings/" + active).json()["status"], "ENDED");
  EXPECT_EQ(service.get("/api/listings/" + other).json()["status"], "ACTIVE");
  EXPECT_EQ(service.get("/api/listings/no-such-listing").status, 404);
}

TEST(Batch, OnlyPostAnswers) {
  Service service;
  for (const char* method : {"GET", "PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    const Reply reply = service.request(method, "/api/listings/batch", "{}");
    EXPECT_EQ(reply.status, 405);
    EXPECT_EQ(reply.header("Allow"), "POST");
  }
}

// 1,000 ids, the most one request takes, in one transaction on a file
// store. The time is printed for the record, not checked.
TEST(Batch, AThousandListingsAtOnce) {
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  Service service(options);
  Json rows = Json::array();
  for (int i = 0; i < 1000; ++i) {
    rows.push_back({{"pwid", "PW" + std::to_string(i)},
                    {"marketplace", "EBAY"},
                    {"title", "Item " + std::to_string(i)},
                    {"price", 10 + i},
                    {"condition", "GOOD"}});
  }
  const Reply imported = service.post("/api/listings/import", {{"listings", rows}});
  ASSERT_EQ(imported.status, 201);
  Json ids = Json::array();
  const Json created = imported.json()["listings"];
  for (const auto& l : created) ids.push_back(l["id"]);

  for (const Json& body : {Json{{"action", "publish"}}, Json{{"action", "price"}, {"percent", -10}},
                           Json{{"action", "end"}}, Json{{"action", "delete"}}}) {
    SCOPED_TRACE(body.dump());
    Json request = body;
    request["ids"] = ids;
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = service.post("/api/listings/batch", request);
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("batch %s of 1000 listings: %.0f ms\n", body["action"].get<std::string>().c_str(), elapsed.count());
    ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 300);
    const Json results = reply.json()["results"];
    ASSERT_EQ(results.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) {
      ASSERT_EQ(results[i]["id"], ids[i]);
      ASSERT_EQ(results[i]["status"], 200);
    }
    if (body["action"] == "price") {
      EXPECT_EQ(results[999]["listing"]["price"], 908.1);  // 1009 - 10 %
    }
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), 0u);
}

}  // namespace
}  // namespace pw::test
