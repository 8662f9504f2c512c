// Statistics on a small fixture whose answers are worked out by hand.
#include "support.h"

namespace pw::test {
namespace {

const Millis kToday = millis_from_civil(2026, 2, 9);  // the fixture's "today" (UTC)

Millis at(int day, int hour, int minute = 0) {
  return kToday + day * kMillisPerDay + hour * 3'600'000 + minute * 60'000;
}

class Fixture {
 public:
  explicit Fixture(Service& service) : service_(service) {}

  std::string create(Millis when, const char* marketplace, const char* condition, double price, const char* title) {
    service_.set_now(when);
    return service_
        .create_listing(
            {{"marketplace", marketplace}, {"condition", condition}, {"price", price}, {"title", title}})["id"]
        .get<std::string>();
  }
  void act(Millis when, const std::string& id, const std::string& action, const Json& body = nullptr) {
    service_.set_now(when);
    const std::string path = "/api/listings/" + id + "/" + action;
    const Reply reply = body.is_null() ? service_.post(path) : service_.post(path, body);
    ASSERT_EQ(reply.status, 200) << action << " " << id << ": " << reply.body;
  }

 private:
  Service& service_;
};

// Seven listings; "today" is 2026-02-09 and the statistics are read at 14:03.
//   L1 EBAY     NEW       100  created D-10, published D-10 12:00, sold D-5 12:00 for 90   (5 days)
//   L2 EBAY     OPEN_BOX   50  created D-3,  published D-2 09:00,  sold D0 09:00 for 45.5  (2 days)
//   L3 AMAZON   NEW       200  created D-2,  published D-2 09:00,  sold D0 09:00 for 200   (2 days, same moment as L2)
//   L4 AMAZON   LIKE_NEW   80  created D0,   published D0 08:30                            ACTIVE
//   L5 MERCARI  GOOD       30  created D0 11:00                                            DRAFT
//   L6 EBAY     NEW        20  created D-1,  published, ended D-1                          ENDED
//   L7 EBAY     NEW        40  created D-1,  published, ended, relisted D0 07:00           RELISTED
void build(Service& service) {
  Fixture f(service);
  const auto l1 = f.create(at(-10, 10), "EBAY", "NEW", 100, "L1");
  f.act(at(-10, 12), l1, "publish");
  f.act(at(-5, 12), l1, "sold", {{"soldPrice", 90}});
  const auto l2 = f.create(at(-3, 9), "EBAY", "OPEN_BOX", 50, "L2");
  const auto l3 = f.create(at(-2, 8), "AMAZON", "NEW", 200, "L3");
  f.act(at(-2, 9), l2, "publish");
  f.act(at(-2, 9), l3, "publish");
  const auto l6 = f.create(at(-1, 11), "EBAY", "NEW", 20, "L6");
  f.act(at(-1, 11, 30), l6, "publish");
  const auto l7 = f.create(at(-1, 12), "EBAY", "NEW", 40, "L7");
  f.act(at(-1, 12, 30), l7, "publish");
  f.act(at(-1, 20), l6, "end");
  f.act(at(-1, 21), l7, "end");
  f.act(at(0, 7), l7, "relist");
  const auto l4 = f.create(at(0, 8), "AMAZON", "LIKE_NEW", 80, "L4");
  f.act(at(0, 8, 30), l4, "publish");
  f.act(at(0, 9), l2, "sold", {{"soldPrice", 45.5}, {"soldTo", "amy"}});
  f.act(at(0, 9), l3, "sold", {{"soldPrice", 200}});
  f.create(at(0, 11), "MERCARI", "GOOD", 30, "L5");
  service.set_now(at(0, 14, 3));
}

std::vector<std::string> titles(const Json& list) {
  std::vector<std::string> found;
  for (const auto& item : list) found.push_back(item["title"].get<std::string>());
  return found;
}

TEST(Stats, OverviewOfTheFixture) {
  Service service;
  build(service);
  const Reply reply = service.get("/api/stats");
  ASSERT_EQ(reply.status, 200);
  const Json s = reply.json();

  const Json expected_counts = Json::parse(R"({
    "listingsCreatedToday": 2, "listingsPublishedToday": 2, "soldToday": 2, "revenueToday": 245.5,
    "totalListings": 7, "totalActive": 1, "totalSold": 3, "totalRevenue": 335.5,
    "byStatus": {"DRAFT": 1, "ACTIVE": 1, "SOLD": 3, "ENDED": 1, "RELISTED": 1},
    "byMarketplace": {"EBAY": 4, "AMAZON": 2, "WHATNOT": 0, "MERCARI": 1, "FACEBOOK": 0, "SHOPIFY": 0, "OTHER": 0},
    "byCondition": {"NEW": 4, "OPEN_BOX": 1, "LIKE_NEW": 1, "VERY_GOOD": 0, "GOOD": 1, "ACCEPTABLE": 0,
                    "FOR_PARTS": 0},
    "averagePrice": 74.29, "averageDaysToSell": 3.0})");
  Json counts = s;
  counts.erase("recentListings");
  counts.erase("recentSales");
  // Ordered comparison: member order and map order are part of the answer.
  EXPECT_EQ(counts.dump(), expected_counts.dump());

  EXPECT_EQ(titles(s["recentListings"]), (std::vector<std::string>{"L5", "L4", "L7", "L6", "L3", "L2", "L1"}));
  EXPECT_EQ(s["recentListings"][0]["status"], "DRAFT");
  // L2 and L3 sold at the same moment: the later listing comes first.
  EXPECT_EQ(titles(s["recentSales"]), (std::vector<std::string>{"L3", "L2", "L1"}));
  EXPECT_EQ(s["recentSales"][1].dump(),
            Json::parse(R"({"id":"2","listingId":"LS-20260206-0001","title":"L2","marketplace":"EBAY",)"
                        R"("soldPrice":45.5,"soldTo":"amy","soldAt":"2026-02-09T09:00:00.000Z"})")
                .dump());
}

TEST(Stats, RecentListsHoldTheLatestTen) {
  Service service;
  for (int i = 1; i <= 12; ++i) {
    service.set_now(at(-1, 10));  // all at the same moment: the newest id first
    const Json listing = service.listing_through({"publish"}, {{"title", "T" + std::to_string(i)}});
    service.set_now(at(0, i));
    ASSERT_EQ(
        service.post("/api/listings/" + listing["id"].get<std::string>() + "/sold", Json{{"soldPrice", i}}).status,
        200);
  }
  const Json s = service.get("/api/stats").json();
  EXPECT_EQ(titles(s["recentListings"]),
            (std::vector<std::string>{"T12", "T11", "T10", "T9", "T8", "T7", "T6", "T5", "T4", "T3"}));
  EXPECT_EQ(titles(s["recentSales"]),
            (std::vector<std::string>{"T12", "T11", "T10", "T9", "T8", "T7", "T6", "T5", "T4", "T3"}));
}

TEST(Stats, MarketplacesAndSellThroughOfTheFixture) {
  Service service;
  build(service);
  EXPECT_EQ(service.get("/api/stats/marketplaces").json().dump(), Json::parse(R"([
    {"marketplace": "EBAY", "activeListings": 0, "totalSold": 2, "totalRevenue": 135.5, "averagePrice": 67.75,
     "averageDaysToSell": 3.5, "sellThroughRate": 50.0},
    {"marketplace": "AMAZON", "activeListings": 1, "totalSold": 1, "totalRevenue": 200.0, "averagePrice": 200.0,
     "averageDaysToSell": 2.0, "sellThroughRate": 50.0},
    {"marketplace": "MERCARI", "activeListings": 0, "totalSold": 0, "totalRevenue": 0.0, "averagePrice": 0.0,
     "averageDaysToSell": 0.0, "sellThroughRate": 0.0}])")
                                                                      .dump());
  EXPECT_EQ(service.get("/api/stats/sell-through").json().dump(),
            Json::parse(R"([{"marketplace": "EBAY", "rate": 50.0}, {"marketplace": "AMAZON", "rate": 50.0},
                            {"marketplace": "MERCARI", "rate": 0.0}])")
                .dump());
  EXPECT_EQ(service.get("/api/stats/status").json().dump(),
            Json::parse(R"([{"status": "DRAFT", "count": 1}, {"status": "ACTIVE", "count": 1},
                            {"status": "SOLD", "count": 3}, {"status": "ENDED", "count": 1},
                            {"status": "RELISTED", "count": 1}])")
                .dump());
}

TEST(Stats, SellThroughCountsListingsThatWereEverPublished) {
  Service service;
  // Three published on Whatnot (one sold, one ended, one still live), and a draft that does not count.
  service.listing_through({"publish", "sold"}, {{"marketplace", "WHATNOT"}});
  service.listing_through({"publish", "end"}, {{"marketplace", "WHATNOT"}});
  service.listing_through({"publish"}, {{"marketplace", "WHATNOT"}});
  service.create_listing({{"marketplace", "WHATNOT"}});
  EXPECT_EQ(service.get("/api/stats/sell-through").json().dump(), R"([{"marketplace":"WHATNOT","rate":33.33}])");
}

TEST(Stats, RevenueIsOnePointPerUtcDayOldestFirst) {
  Service service;
  build(service);
  const struct {
    const char* query;
    std::size_t points;
    const char* first;
    std::vector<std::pair<std::size_t, double>> nonzero;  // index, revenue
  } cases[] = {
      {"?days=7", 7, "2026-02-03", {{1, 90}, {6, 245.5}}},
      {"?days=1", 1, "2026-02-09", {{0, 245.5}}},
      {"?days=3", 3, "2026-02-07", {{2, 245.5}}},
      {"", 30, "2026-01-11", {{24, 90}, {29, 245.5}}},
      {"?days=366", 366, "2025-02-09", {{360, 90}, {365, 245.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Reply reply = service.get(std::string("/api/stats/revenue") + c.query);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json series = reply.json();
    ASSERT_EQ(series.size(), c.points);
    EXPECT_EQ(series.front()["date"], c.first);
    EXPECT_EQ(series.back()["date"], "2026-02-09");
    for (std::size_t i = 0; i < series.size(); ++i) {
      double expected = 0;
      for (const auto& [index, revenue] : c.nonzero) {
        if (index == i) expected = revenue;
      }
      EXPECT_EQ(series[i]["revenue"].get<double>(), expected) << series[i]["date"];
      std::vector<std::string> keys;
      for (const auto& [key, value] : series[i].items()) keys.push_back(key);
      EXPECT_EQ(keys, (std::vector<std::string>{"date", "revenue"}));
    }
  }
}

TEST(Stats, TodayStartsAtUtcMidnight) {
  Service service;
  const auto sell = [&](Millis when, double price) {
    service.set_now(when - 1000);
    const Json listing = service.listing_through({"publish"});
    service.set_now(when);
    ASSERT_EQ(
        service.post("/api/listings/" + listing["id"].get<std::string>() + "/sold", Json{{"soldPrice", price}}).status,
        200);
  };
  sell(kToday - 1, 10);  // 23:59:59.999 yesterday
  sell(kToday, 0.1);     // 00:00:00.000 today
  sell(kToday + kMillisPerDay - 1, 0.2);
  service.set_now(kToday + kMillisPerDay - 1);
  const Json s = service.get("/api/stats").json();
  EXPECT_EQ(s["soldToday"], 2);
  EXPECT_EQ(s["revenueToday"].dump(), "0.3");  // not 0.30000000000000004
  EXPECT_EQ(s["totalRevenue"].dump(), "10.3");
  EXPECT_EQ(service.get("/api/stats/revenue?days=2").body,
            R"([{"date":"2026-02-08","revenue":10.0},{"date":"2026-02-09","revenue":0.3}])");
  // One millisecond later it is a new day.
  service.advance(1);
  EXPECT_EQ(service.get("/api/stats").json()["soldToday"], 0);
}

TEST(Stats, AnEmptyStoreAnswersZerosAndEveryCode) {
  Service service;
  EXPECT_EQ(service.get("/api/stats").body,
            R"({"listingsCreatedToday":0,"listingsPublishedToday":0,"soldToday":0,"revenueToday":0.0,)"
            R"("totalListings":0,"totalActive":0,"totalSold":0,"totalRevenue":0.0,)"
            R"("byStatus":{"DRAFT":0,"ACTIVE":0,"SOLD":0,"ENDED":0,"RELISTED":0},)"
            R"("byMarketplace":{"EBAY":0,"AMAZON":0,"WHATNOT":0,"MERCARI":0,"FACEBOOK":0,"SHOPIFY":0,"OTHER":0},)"
            R"("byCondition":{"NEW":0,"OPEN_BOX":0,"LIKE_NEW":0,"VERY_GOOD":0,"GOOD":0,"ACCEPTABLE":0,"FOR_PARTS":0},)"
            R"("averagePrice":0.0,"averageDaysToSell":0.0,"recentListings":[],"recentSales":[]})");
  EXPECT_EQ(service.get("/api/stats/marketplaces").body, "[]");
  EXPECT_EQ(service.get("/api/stats/sell-through").body, "[]");
  const Json revenue = service.get("/api/stats/revenue").json();
  ASSERT_EQ(revenue.size(), 30u);
  for (const auto& point : revenue) EXPECT_EQ(point["revenue"], 0);
}

TEST(Stats, DeletedListingsLeaveTheFigures) {
  Service service;
  const Json sold = service.listing_through({"publish", "sold"});
  ASSERT_EQ(service.get("/api/stats").json()["totalRevenue"], 150);
  ASSERT_EQ(service.del("/api/listings/" + sold["id"].get<std::string>()).status, 200);
  const Json s = service.get("/api/stats").json();
  EXPECT_EQ(s["totalRevenue"], 0);
  EXPECT_EQ(s["recentSales"], Json::array());
  EXPECT_EQ(service.get("/api/stats/revenue?days=1").json()[0]["revenue"], 0);
}

}  // namespace
}  // namespace pw::test
