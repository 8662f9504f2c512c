// The listing operations' main paths, through HTTP, as the client calls them.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

std::vector<std::string> titles(const Json& list) {
  std::vector<std::string> found;
  for (const auto& l : list) found.push_back(l["title"].get<std::string>());
  return found;
}

TEST(Listings, CreateAnswersADraftWithGeneratedMembers) {
  Service service;
  const Json listing = service.create_listing({{"views", 3}, {"internalPalletId", "P1BBY"}});
  EXPECT_FALSE(id_of(listing).empty());
  EXPECT_EQ(listing["listingId"], "LS-20260209-0001");
  EXPECT_EQ(listing["status"], "DRAFT");
  EXPECT_EQ(listing["format"], "FIXED_PRICE");
  EXPECT_EQ(listing["views"], 3);
  EXPECT_EQ(listing["internalPalletId"], "P1BBY");
  EXPECT_EQ(listing["createdAt"], "2026-02-09T14:03:11.512Z");
  EXPECT_EQ(listing["updatedAt"], "2026-02-09T14:03:11.512Z");
  // Members without a value are left out, never sent as null.
  for (const char* absent : {"originalPrice", "soldPrice", "soldTo", "photoUrls", "externalUrl", "watchers",
                             "externalId", "syncError", "categoryId", "itemSpecifics"}) {
    EXPECT_FALSE(listing.contains(absent)) << absent;
  }
  // Members in the record's order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : listing.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "listingId", "pwid", "internalPalletId", "marketplace", "title", "price",
                                      "condition", "status", "format", "views", "syncState", "createdAt",
                                      "updatedAt"}));
}

TEST(Listings, ReferencesCountPerUtcDayAndAreNeverReused) {
  Service service;
  service.set_now(millis_from_civil(2026, 2, 9) + 86'399'999);  // the day's last millisecond
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-0001");
  const Json second = service.create_listing();
  EXPECT_EQ(second["listingId"], "LS-20260209-0002");
  ASSERT_EQ(service.del("/api/listings/" + id_of(second)).status, 200);
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-0003");
  service.advance(1);
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260210-0001");
}

TEST(Listings, GetByIdAndByListingId) {
  Service service;
  const Json listing = service.create_listing();
  const Reply by_id = service.get("/api/listings/" + id_of(listing));
  ASSERT_EQ(by_id.status, 200);
  EXPECT_EQ(by_id.json(), listing);
  const Reply by_reference = service.get("/pwise/listings/by-listing-id/" + listing["listingId"].get<std::string>());
  ASSERT_EQ(by_reference.status, 200);
  EXPECT_EQ(by_reference.json(), listing);
  EXPECT_EQ(service.get("/api/listings/by-listing-id/LS-20990101-0001").status, 404);
}

TEST(Listings, ListFiltersNewestFirst) {
  Service service;
  service.create_listing({{"title", "ebay draft"}, {"pwid", "PWID1"}});
  service.advance(1000);
  service.listing_through({"publish"}, {{"title", "ebay active"}, {"pwid", "PWID2"}});
  service.advance(1000);
  service.listing_through({"publish"}, {{"title", "amazon active"}, {"marketplace", "AMAZON"}, {"pwid", "PWID2"}});
  service.advance(1000);
  service.create_listing({{"title", "mercari draft"}, {"marketplace", "MERCARI"}, {"pwid", "PWID3"}});

  const struct {
    const char* query;
    std::vector<std::string> titles;
  } cases[] = {
      {"", {"mercari draft", "amazon active", "ebay active", "ebay draft"}},
      {"?marketplace=EBAY", {"ebay active", "ebay draft"}},
      {"?status=ACTIVE", {"amazon active", "ebay active"}},
      {"?marketplace=EBAY&status=ACTIVE", {"ebay active"}},
      {"?pwid=PWID2", {"amazon active", "ebay active"}},
      {"?status=ACTIVE&limit=1", {"amazon active"}},
      {"?limit=50", {"mercari draft", "amazon active", "ebay active", "ebay draft"}},
      {"?marketplace=SHOPIFY", {}},
      {"?marketplace=AMAZON&status=DRAFT&pwid=PWID2", {}},
  };
  for (const auto& c : cases) {
    const Reply reply = service.get(std::string("/api/listings") + c.query);
    ASSERT_EQ(reply.status, 200) << c.query << ": " << reply.body;
    EXPECT_EQ(titles(reply.json()), c.titles) << c.query;
  }
}

TEST(Listings, UpdateChangesOnlyTheGivenMembers) {
  Service service;
  const Json listing = service.create_listing({{"externalUrl", "https://www.ebay.com/itm/1"}, {"watchers", 4}});
  service.advance(60'000);
  const Reply reply =
      service.patch("/api/listings/" + id_of(listing),
                    {{"title", "Renamed"}, {"photoUrls", {"https://img.example/1.jpg"}}, {"watchers", nullptr}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  Json expected = listing;
  expected["title"] = "Renamed";
  expected["photoUrls"] = {"https://img.example/1.jpg"};
  expected.erase("watchers");
  expected["updatedAt"] = "2026-02-09T14:04:11.512Z";
  // Compare as plain objects: the member order of `expected` was changed above.
  EXPECT_EQ(nlohmann::json(reply.json()), nlohmann::json(expected));
  EXPECT_EQ(service.get("/api/listings/" + id_of(listing)).json(), reply.json());
}

TEST(Listings, PriceChangesKeepTheFirstPrice) {
  Service service;
  const Json listing = service.listing_through({"publish"}, {{"price", 100}});
  const std::string path = "/api/listings/" + id_of(listing) + "/price";
  Reply reply = service.patch(path, {{"price", 90}, {"reason", "No offers after two weeks"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["price"], 90);
  EXPECT_EQ(reply.json()["originalPrice"], 100);
  reply = service.patch(path, {{"price", 80}});
  EXPECT_EQ(reply.json()["price"], 80);
  EXPECT_EQ(reply.json()["originalPrice"], 100);
  // An update of the price goes the same way.
  reply = service.patch("/api/listings/" + id_of(listing), {{"price", 75}});
  EXPECT_EQ(reply.json()["price"], 75);
  EXPECT_EQ(reply.json()["originalPrice"], 100);
}

TEST(Listings, MarkSoldRecordsTheSale) {
  Service service;
  const Json listing = service.listing_through({"publish"});
  Reply reply = service.post("/pwise/listings/" + id_of(listing) + "/sold", Json{{"soldPrice", 175.5}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["status"], "SOLD");
  EXPECT_EQ(reply.json()["soldPrice"], 175.5);
  EXPECT_FALSE(reply.json().contains("soldTo"));

  const Json other = service.listing_through({"publish"});
  reply = service.post("/api/listings/" + id_of(other) + "/sold", Json{{"soldPrice", 0}, {"soldTo", "mike_r82"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["soldPrice"], 0);
  EXPECT_EQ(reply.json()["soldTo"], "mike_r82");
}

TEST(Listings, DeleteAnswersTheDeletedRecord) {
  Service service;
  const Json listing = service.listing_through({"publish", "sold"});
  const Reply reply = service.del("/api/listings/" + id_of(listing));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json(), listing);
  EXPECT_EQ(service.get("/api/listings/" + id_of(listing)).status, 404);
  EXPECT_EQ(service.del("/api/listings/" + id_of(listing)).status, 404);
}

TEST(Listings, BothPathPrefixesServeTheSameStore) {
  Service service;
  const Json listing = service.create_listing();
  EXPECT_EQ(service.get("/pwise/listings").json(), service.get("/api/listings").json());
  EXPECT_EQ(service.get("/pwise/listings/" + id_of(listing)).json(), listing);
}

TEST(Listings, UnknownIdsAnswer404WithAMessage) {
  Service service;
  const Json listing = service.create_listing();
  for (const std::string id : {"999", "0", "-1", "01", "abc", "1.0", "99999999999999999999"}) {
    for (const auto& [method, suffix] : std::vector<std::pair<std::string, std::string>>{
             {"GET", ""}, {"DELETE", ""}, {"POST", "/publish"}, {"POST", "/end"}, {"POST", "/relist"}}) {
      const Reply reply = service.request(method, "/api/listings/" + id + suffix);
      EXPECT_EQ(reply.status, 404) << method << " " << id << suffix;
      EXPECT_EQ(reply.message(), "Listing not found") << method << " " << id << suffix;
    }
  }
  EXPECT_EQ(service.get("/api/listings").json().size(), 1u);
}

// What the seller typed about the item is kept, up to 5,000 characters
// (not bytes).
TEST(Listings, DescriptionIsKeptCreatedAndChanged) {
  Service service;
  std::string accented;
  for (int i = 0; i < 5000; ++i) accented += "\xc3\xa9";  // "é": two bytes, one character
  const struct {
    Json value;
    int status;
    std::string message;
  } cases[] = {
      {"Works perfectly; original box.\nShips in 1 day.", 201, ""},
      {"", 201, ""},
      {std::string(5000, 'x'), 201, ""},
      {accented, 201, ""},
      {std::string(5001, 'x'), 400, "description must be at most 5000 characters"},
      {accented + "x", 400, "description must be at most 5000 characters"},
      {42, 400, "description must be a text"},
      {Json::array({"a"}), 400, "description must be a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump().substr(0, 60));
    Json body = {{"pwid", "PWID-D"}, {"marketplace", "EBAY"}, {"title", "T"}, {"price", 1}, {"condition", "NEW"}};
    body["description"] = c.value;
    const Reply created = service.post("/api/listings", body);
    EXPECT_EQ(created.status, c.status) << created.body.substr(0, 200);
    if (c.status == 201) {
      EXPECT_EQ(created.json()["description"], c.value);
      EXPECT_EQ(service.get("/api/listings/" + id_of(created.json())).json()["description"], c.value);
    } else {
      EXPECT_EQ(created.message(), c.message);
      // A change is held to the same rule.
      const std::string id = id_of(service.create_listing({{"description", "kept"}}));
      const Reply changed = service.patch("/api/listings/" + id, {{"description", c.value}});
      EXPECT_EQ(changed.status, 400);
      EXPECT_EQ(changed.message(), c.message);
      EXPECT_EQ(service.get("/api/listings/" + id).json()["description"], "kept");
    }
  }

  // Set, replaced and removed with PATCH; other members keep their order.
  const Json listing = service.create_listing();
  EXPECT_FALSE(listing.contains("description"));
  const std::string path = "/api/listings/" + id_of(listing);
  Reply reply = service.patch(path, {{"description", "First words"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  std::vector<std::string> keys;
  const Json described = reply.json();
  for (const auto& [key, value] : described.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "listingId", "pwid", "marketplace", "title", "description", "price",
                                            "condition", "status", "format", "views", "syncState", "createdAt",
                                            "updatedAt"}));
  EXPECT_EQ(service.patch(path, {{"description", "Second words"}}).json()["description"], "Second words");
  reply = service.patch(path, {{"description", nullptr}});
  EXPECT_FALSE(reply.json().contains("description"));
  EXPECT_EQ(service.get(path).json(), reply.json());
  // The list carries it too.
  service.patch(path, {{"description", "In \"quotes\" and \\ slashes"}});
  bool found = false;
  for (const auto& l : service.get("/api/listings").json()) {
    if (l["id"] == listing["id"]) found = l["description"] == "In \"quotes\" and \\ slashes";
  }
  EXPECT_TRUE(found);
}

TEST(Listings, ReferencesGrowPastFourDigitsOfTheDay) {
  Service service;
  service.store().in_one_transaction([&] {
    NewListing l;
    l.pwid = "PWID-MANY";
    l.title = "One of many";
    l.price = 1;
    for (int i = 0; i < 9998; ++i) service.store().create_listing(l, service.now());
  });
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-9999");
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-10000");
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260209-10001");
  service.advance(kMillisPerDay);
  EXPECT_EQ(service.create_listing()["listingId"], "LS-20260210-0001");
}

}  // namespace
}  // namespace pw::test
