// Many new listings at once: all of them, in row order, each with its
// history; or, when any row is bad, none, with every bad row named.
#include <chrono>

#include "support.h"

namespace pw::test {
namespace {

Json row(int i) {
  return {{"pwid", "PWIMPORT" + std::to_string(i)},
          {"marketplace", i % 2 ? "AMAZON" : "EBAY"},
          {"title", "Imported item " + std::to_string(i)},
          {"price", 10 + i},
          {"condition", "GOOD"}};
}

Json rows(int count) {
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(row(i));
  return list;
}

TEST(Import, StoresEveryRowInOrderWithItsHistory) {
  Service service;
  const Json existing = service.create_listing();  // LS-20260209-0001
  Json listings = rows(3);
  listings[1]["description"] = "Boxed";
  listings[1]["photoUrls"] = {"https://img.example/1.jpg"};
  listings[2]["format"] = "AUCTION";
  listings[2]["internalPalletId"] = "P7";
  service.advance(1000);
  const Reply reply = service.post("/pwise/listings/import", {{"listings", listings}});
  ASSERT_EQ(reply.status, 201) << reply.body;
  const Json answer = reply.json();
  EXPECT_EQ(answer["created"], 3);
  ASSERT_EQ(answer["listings"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Json& created = answer["listings"][i];
    // Every member asked for, and the service's own.
    for (const auto& [name, value] : listings[i].items()) EXPECT_EQ(created[name], value) << name;
    EXPECT_EQ(created["status"], "DRAFT");
    EXPECT_EQ(created["listingId"], "LS-20260209-000" + std::to_string(i + 2));
    EXPECT_EQ(created["createdAt"], "2026-02-09T14:03:12.512Z");
    EXPECT_EQ(std::stoll(created["id"].get<std::string>()), std::stoll(existing["id"].get<std::string>()) + 1 + i);
    EXPECT_EQ(service.get("/api/listings/" + created["id"].get<std::string>()).json(), created);
    EXPECT_EQ(service.get("/api/listings/" + created["id"].get<std::string>() + "/history").json(),
              Json::parse(R"([{"at": "2026-02-09T14:03:12.512Z", "event": "CREATED"}])"));
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), 4u);
  // The day's sequence goes on after the import.
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-0005");
}

TEST(Import, AnyBadRowStoresNothingAndEveryBadRowIsNamed) {
  const struct {
    const char* what;
    std::map<std::size_t, Json> changes;  // row -> members replacing the good ones (null removes)
    std::vector<std::pair<std::size_t, std::string>> bad;
  } cases[] = {
      {"one bad row among many", {{317, {{"price", -5}}}}, {{317, "price must be a finite number >= 0"}}},
      {"the first and the last",
       {{0, {{"title", nullptr}}}, {499, {{"marketplace", "ETSY"}}}},
       {{0, "title is required"},
        {499, "marketplace must be one of EBAY, AMAZON, WHATNOT, MERCARI, FACEBOOK, SHOPIFY, OTHER"}}},
      {"several kinds",
       {{3, {{"status", "ACTIVE"}}},
        {4, {{"colour", "red"}}},
        {10, {{"externalUrl", "javascript:alert(1)"}}},
        {11, {{"description", std::string(5001, 'x')}}},
        {12, {{"views", 1.5}}}},
       {{3, "status changes only through publish, sold, end and relist"},
        {4, "Unknown member: colour"},
        {10, "externalUrl must be an http or https address"},
        {11, "description must be at most 5000 characters"},
        {12, "views must be a whole number >= 0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service service;
    service.create_listing();
    const std::string before = store_snapshot(service);
    Json listings = rows(500);
    for (const auto& [index, members] : c.changes) {
      for (const auto& [name, value] : members.items()) {
        if (value.is_null()) {
          listings[index].erase(name);
        } else {
          listings[index][name] = value;
        }
      }
    }
    const Reply reply = service.post("/api/listings/import", {{"listings", listings}});
    EXPECT_EQ(reply.status, 400);
    Json expected_rows = Json::array();
    for (const auto& [index, message] : c.bad) expected_rows.push_back({{"row", index}, {"message", message}});
    EXPECT_EQ(reply.json()["rows"], expected_rows);
    EXPECT_EQ(reply.message(),
              c.bad.size() == 1 ? "1 row is not a valid listing; nothing was imported"
                                : std::to_string(c.bad.size()) + " rows are not valid listings; nothing was imported");
    EXPECT_EQ(store_snapshot(service), before);
    // The refused import used no listing references either.
    EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-0002");
  }
}

TEST(Import, AMalformedRequestIsRefused) {
  Service service;
  Json too_many = rows(1);
  for (int i = 1; i <= 10'000; ++i) too_many.push_back(too_many[0]);
  const struct {
    const char* what;
    Json body;
    std::string message;
  } cases[] = {
      {"no listings", Json::object(), "listings is required"},
      {"not a list", {{"listings", row(0)}}, "listings must be a list of listings"},
      {"empty", {{"listings", Json::array()}}, "listings must hold at least one listing"},
      {"10,001 rows", {{"listings", too_many}}, "listings must hold at most 10000 listings"},
      {"unknown member", {{"listings", rows(1)}, {"replace", true}}, "Unknown member: replace"},
      {"a row that is not an object", {{"listings", {row(0), "EBAY"}}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = service.post("/api/listings/import", c.body);
    EXPECT_EQ(reply.status, 400);
    if (c.message.empty()) {
      EXPECT_EQ(reply.json()["rows"],
                Json::parse(R"([{"row": 1, "message": "The request body must be a JSON object"}])"));
    } else {
      EXPECT_EQ(reply.message(), c.message);
    }
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), 0u);
}

// 10,000 rows, the most one import takes, into a file store. The time is
// printed for the record, not checked.
TEST(Import, TenThousandRowsAtOnce) {
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  Service service(options);
  Json listings = rows(10'000);
  for (auto& l : listings) {
    l["description"] = "Tested and working. Ships in the original box with every accessory shown in the photos.";
    l["photoUrls"] = {"https://img.example/items/front.jpg", "https://img.example/items/back.jpg"};
    l["internalPalletId"] = "P1BBY";
    l["originalPrice"] = 99.99;
  }
  const std::string body = Json{{"listings", listings}}.dump();
  const auto start = std::chrono::steady_clock::now();
  const Reply reply = service.request("POST", "/api/listings/import", body);
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  std::printf("import of 10000 rows (%.1f MiB): %.0f ms\n", static_cast<double>(body.size()) / (1 << 20),
              elapsed.count());
  ASSERT_EQ(reply.status, 201);
  const Json answer = reply.json();
  EXPECT_EQ(answer["created"], 10'000);
  ASSERT_EQ(answer["listings"].size(), 10'000u);
  EXPECT_EQ(answer["listings"][0]["listingId"], "LS-20260209-0001");
  EXPECT_EQ(answer["listings"][9'999]["listingId"], "LS-20260209-10000");
  EXPECT_EQ(answer["listings"][9'999]["title"], "Imported item 9999");
  EXPECT_EQ(service.get("/api/listings?limit=20000").json().size(), 10'000u);
  EXPECT_EQ(service.get("/api/stats").json()["totalListings"], 10'000);
}

}  // namespace
}  // namespace pw::test
