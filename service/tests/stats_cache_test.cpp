// The statistics are answered again while the listings stay as they were;
// never a stale figure after a change, by this process or another on the
// same store.
#include <httplib.h>

#include "support.h"

namespace pw::test {
namespace {

Json create_body(const std::string& pwid) {
  return {{"pwid", pwid}, {"marketplace", "MERCARI"}, {"title", "From elsewhere"}, {"price", 7.5}, {"condition", "GOOD"}};
}

TEST(StatsCache, AWriteByAnotherProcessShowsInTheNextFigures) {
  TempDir dir;
  const std::string path = dir.path() + "/shared.db";
  ServiceOptions options;
  options.db_path = path;
  Service service(options);
  service.listing_through({"publish", "sold"});
  const std::string paths[] = {"/api/stats", "/api/stats/marketplaces", "/api/stats/revenue?days=7"};
  std::map<std::string, std::string> before;
  for (const auto& p : paths) before[p] = service.get(p).body;
  for (const auto& p : paths) EXPECT_EQ(service.get(p).body, before[p]) << p;  // asked again, unchanged

  ServiceProcess other({"--port", "0", "--db", database_for(path)});
  httplib::Client client("127.0.0.1", other.port());
  const auto created = client.Post("/api/listings", create_body("PW-OTHER").dump(), "application/json");
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  const std::string id = Json::parse(created->body)["id"];
  ASSERT_TRUE(client.Post("/api/listings/" + id + "/publish", "", "application/json"));
  const auto sold = client.Post("/api/listings/" + id + "/sold", R"({"soldPrice": 7.5})", "application/json");
  ASSERT_TRUE(sold);
  ASSERT_EQ(sold->status, 200) << sold->body;

  const Json overview = service.get("/api/stats").json();
  EXPECT_EQ(overview["totalListings"], 2);
  EXPECT_EQ(overview["totalSold"], 2);
  EXPECT_EQ(overview["byMarketplace"]["MERCARI"], 1);
  EXPECT_EQ(overview["recentSales"][0]["title"], "From elsewhere");
  const Json marketplaces = service.get("/api/stats/marketplaces").json();
  ASSERT_EQ(marketplaces.size(), 2u);
  EXPECT_EQ(marketplaces[1]["marketplace"], "MERCARI");
  EXPECT_EQ(overview["totalRevenue"], 157.5);
}

TEST(StatsCache, EveryKindOfChangeShowsInTheNextOverview) {
  Service service;
  const Json first = service.create_listing({{"title", "First"}});
  const std::string path = "/api/listings/" + first["id"].get<std::string>();
  const auto overview = [&] { return service.get("/api/stats").json(); };
  Json last = overview();
  const auto changed = [&](const char* what) {
    const Json now = overview();
    EXPECT_NE(now, last) << what;
    last = now;
  };
  ASSERT_EQ(service.patch(path, Json{{"title", "Renamed"}}).status, 200);  // only a recent listing's title
  changed("an edit");
  EXPECT_EQ(overview()["recentListings"][0]["title"], "Renamed");
  ASSERT_EQ(service.post(path + "/publish").status, 200);
  changed("a publish");
  ASSERT_EQ(service.post(path + "/sold", Json{{"soldPrice", 3}}).status, 200);
  changed("a sale");
  service.create_listing();
  changed("a create");
  ASSERT_EQ(service.del(path).status, 200);
  changed("a delete");
  // A new day with nothing changed: today's figures start again.
  service.advance(kMillisPerDay);
  EXPECT_EQ(overview()["listingsCreatedToday"], 0);
}

TEST(StatsCache, ABatchThatRollsBackLeavesNoFigureBehind) {
  Service service;
  const Json listing = service.listing_through({"publish"}, {{"price", 10}});
  const Json before = service.get("/api/stats").json();
  // Figures read inside a transaction that rolls back (its changes counted
  // or not, as the store keeps its totals) must not be answered after it.
  EXPECT_THROW(service.store().in_one_transaction([&] {
    NewListing gone;
    gone.pwid = "PW-GONE";
    gone.title = "Gone";
    gone.price = 5;
    service.store().create_listing(gone, service.now());
    service.store().overview(service.now());
    throw std::runtime_error("undo");
  }),
               std::runtime_error);
  EXPECT_EQ(service.get("/api/stats").json(), before);
}

}  // namespace
}  // namespace pw::test
