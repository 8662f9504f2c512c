// A listing's history: one entry per change, written with the change,
// oldest first, and gone with the listing.
#include "store/sqlite/migrations.h"
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

// "EVENT" or "EVENT: detail" per entry, and the time of each.
std::vector<std::string> events_of(Service& service, const std::string& id) {
  const Reply reply = service.get("/api/listings/" + id + "/history");
  EXPECT_EQ(reply.status, 200) << reply.body;
  std::vector<std::string> events;
  for (const auto& e : reply.json()) {
    std::string text = e["event"];
    if (e.contains("detail")) text += ": " + e["detail"].get<std::string>();
    events.push_back(text);
  }
  return events;
}

using Events = std::vector<std::string>;

TEST(History, EachChangeWritesItsEntryInOrder) {
  Service service;
  const std::string id = id_of(service.create_listing({{"price", 100}}));
  const std::string path = "/api/listings/" + id;
  const auto at = [&](int minute) { service.set_now(kDefaultNow + minute * 60'000); };
  at(1);
  ASSERT_EQ(service.patch(path, {{"title", "Renamed"}, {"description", "Like new"}}).status, 200);
  at(2);
  ASSERT_EQ(service.patch(path + "/price", {{"price", 90}, {"reason", "No offers"}}).status, 200);
  at(3);
  ASSERT_EQ(service.patch(path, {{"price", 85}}).status, 200);
  at(4);
  ASSERT_EQ(service.patch(path, Json::object()).status, 200);
  at(5);
  ASSERT_EQ(service.post(path + "/publish").status, 200);
  at(6);
  ASSERT_EQ(service.post(path + "/end").status, 200);
  at(7);
  ASSERT_EQ(service.post(path + "/relist").status, 200);
  at(8);
  ASSERT_EQ(service.patch(path + "/price", {{"price", 80.5}}).status, 200);
  at(9);
  ASSERT_EQ(service.post(path + "/sold", Json{{"soldPrice", 80}}).status, 200);
  // Refusals write nothing.
  at(10);
  ASSERT_EQ(service.post(path + "/end").status, 409);
  ASSERT_EQ(service.patch(path + "/price", {{"price", 70}}).status, 409);
  ASSERT_EQ(service.patch(path, {{"price", -1}}).status, 400);

  EXPECT_EQ(events_of(service, id), (Events{
                                        "CREATED",
                                        "UPDATED: title, description",
                                        "PRICE_CHANGED: 100.00 to 90.00: No offers",
                                        "UPDATED: price",
                                        "UPDATED",
                                        "PUBLISHED",
                                        "ENDED",
                                        "RELISTED",
                                        "PRICE_CHANGED: 85.00 to 80.50",
                                        "SOLD",
                                    }));
  const Json history = service.get("/pwise/listings/" + id + "/history").json();
  ASSERT_EQ(history.size(), 10u);
  EXPECT_EQ(history[0], Json({{"at", "2026-02-09T14:03:11.512Z"}, {"event", "CREATED"}}));
  EXPECT_EQ(history[9]["at"], "2026-02-09T14:12:11.512Z");
}

TEST(History, CrossListingAndSyncWriteOnEveryListingTheyTouch) {
  Service service;
  const std::string source = id_of(service.listing_through({"publish"}, {{"pwid", "PWID-H"}}));
  const Reply crossed =
      service.post("/api/listings/" + source + "/cross-list", Json{{"marketplaces", {"AMAZON", "MERCARI"}}});
  ASSERT_EQ(crossed.status, 201);
  const std::string amazon = id_of(crossed.json()[0]);
  const std::string mercari = id_of(crossed.json()[1]);
  ASSERT_EQ(service.post("/api/listings/" + amazon + "/publish").status, 200);
  ASSERT_EQ(service.post("/api/listings/" + source + "/sold", Json{{"soldPrice", 50}}).status, 200);

  const struct {
    std::string id;
    Events events;
  } cases[] = {
      {source, {"CREATED", "PUBLISHED", "CROSS_LISTED: AMAZON, MERCARI", "SOLD"}},
      {amazon, {"CREATED: cross-listed from " + source, "PUBLISHED", "ENDED_BY_SYNC: sold as listing " + source}},
      {mercari, {"CREATED: cross-listed from " + source}},  // a draft: not for sale, not ended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(events_of(service, c.id), c.events);
  }
}

TEST(History, UnknownAndDeletedListingsHaveNone) {
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  Service service(options);
  const std::string kept = id_of(service.listing_through({"publish"}));
  const std::string gone = id_of(service.listing_through({"publish"}));
  ASSERT_EQ(service.patch("/api/listings/" + gone + "/price", {{"price", 1}}).status, 200);
  ASSERT_EQ(service.del("/api/listings/" + gone).status, 200);

  for (const std::string& id : {gone, std::string("999"), std::string("abc")}) {
    SCOPED_TRACE(id);
    const Reply reply = service.get("/api/listings/" + id + "/history");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.message(), "Listing not found");
  }
  EXPECT_EQ(events_of(service, kept), (Events{"CREATED", "PUBLISHED"}));
  // No rows left behind for the deleted listing, in its history or its prices.
  for (const char* sql : {"SELECT count(*) FROM listing_events WHERE listing NOT IN (SELECT id FROM listings)",
                          "SELECT count(*) FROM price_changes WHERE listing NOT IN (SELECT id FROM listings)"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(service.scalar(sql), 0);
  }
}

// A listing from before history was kept starts with an empty one; what
// happens to it from then on is recorded.
TEST(History, ListingsFromBeforeTheUpgradeStartEmpty) {
  TempDir dir;
  const std::string path = dir.path() + "/listings.db";
  {
    sqlite::Connection db(path);
    const auto& all = migration_files();
    migrate(db, std::vector<Migration>(all.begin(), all.begin() + 2));
    db.execute(
        "INSERT INTO listings (listing_id, pwid, marketplace, title, price, condition, status, format, created_at, "
        "updated_at) VALUES ('LS-20250101-0001', 'PWID-OLD', 'EBAY', 'Old', 5, 'NEW', 'DRAFT', 'FIXED_PRICE', "
        "1735732800000, 1735732800000)");
  }
  SqliteStore store(path);
  Api api(store, [] { return kDefaultNow; });
  const ApiResponse before = api.handle({"GET", "/listings/1/history", {}, ""});
  EXPECT_EQ(before.status, 200);
  EXPECT_EQ(before.serialised(), "[]");
  ASSERT_EQ(api.handle({"POST", "/listings/1/publish", {}, ""}).status, 200);
  EXPECT_EQ(api.handle({"GET", "/listings/1/history", {}, ""}).serialised(),
            R"([{"at":"2026-02-09T14:03:11.512Z","event":"PUBLISHED"}])");
  // The record reads as before, without a description.
  EXPECT_FALSE(api.handle({"GET", "/listings/1", {}, ""}).body.contains("description"));
}

}  // namespace
}  // namespace pw::test
