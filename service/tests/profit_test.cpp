// What items, pallets, marketplaces and months earned, against figures
// worked out by hand: a pallet's cost shared to the cent, an item's own cost
// taking the place of its share, an item listed three times costing once.
#include <numeric>

#include "rules/profit.h"
#include "support.h"

namespace pw::test {
namespace {

TEST(CostShares, AddUpToTheTotalToTheCent) {
  struct Case {
    const char* name;
    std::int64_t total;
    std::vector<double> weights;
    std::vector<std::int64_t> shares;
  };
  const std::vector<Case> cases = {
      {"equal, a cent over", 10000, {1, 1, 1}, {3334, 3333, 3333}},
      {"equal, two cents over", 10001, {1, 1, 1}, {3334, 3334, 3333}},
      {"by price", 10000, {10, 30, 60}, {1000, 3000, 6000}},
      {"by price, remainders to the largest", 1000, {1, 1, 1, 4}, {143, 143, 143, 571}},
      {"no prices: equal", 500, {0, 0}, {250, 250}},
      {"nothing to share", 0, {1, 2}, {0, 0}},
      {"one item takes all", 4999, {3}, {4999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shares = shares_in_cents(c.total, c.weights);
    EXPECT_EQ(shares, c.shares);
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), std::int64_t{0}), c.total);
  }
}

Json listing_on(Service& service, const std::string& pwid, const std::string& pallet, double price,
                std::optional<double> cost = std::nullopt, const std::string& marketplace = "EBAY") {
  Json members = {{"pwid", pwid}, {"internalPalletId", pallet}, {"price", price}, {"marketplace", marketplace}};
  if (cost) members["costOfGoods"] = *cost;
  return service.create_listing(members);
}

void sell(Service& service, const Json& listing, double price, double fees, double shipping, const std::string& at) {
  const std::string path = "/api/listings/" + listing["id"].get<std::string>();
  ASSERT_EQ(service.post(path + "/publish").status, 200);
  const Reply sold = service.post(
      path + "/sold", {{"soldPrice", price}, {"fees", fees}, {"shippingCost", shipping}, {"soldAt", at}});
  ASSERT_EQ(sold.status, 200) << sold.body;
}

Json item_of(const Json& pallet, const std::string& pwid) {
  for (const Json& item : pallet["items"]) {
    if (item["pwid"] == pwid) return item;
  }
  ADD_FAILURE() << "no item " << pwid;
  return {};
}

TEST(Pallets, ShareTheirCostAndOwnCostsTakeTheirPlace) {
  Service service;
  ASSERT_EQ(service.post("/api/pallets", {{"code", "P-100"}, {"name", "Electronics returns"}, {"totalCost", 100},
                                          {"purchasedAt", "2026-02-01"}})
                .status,
            201);
  const Json a = listing_on(service, "A", "P-100", 10);
  listing_on(service, "B", "P-100", 30);
  listing_on(service, "C", "P-100", 60);
  listing_on(service, "D", "P-100", 20, 40.0);  // its own cost: the other three share the remaining 60.00
  // A is cross-listed twice more: still one item.
  ASSERT_EQ(service.post("/api/listings/" + a["id"].get<std::string>() + "/cross-list",
                         {{"marketplaces", {"MERCARI", "SHOPIFY"}}})
                .status,
            201);

  Json pallet = service.get("/api/pallets/P-100").json();
  EXPECT_EQ(pallet["figures"]["items"], 4);
  EXPECT_EQ(item_of(pallet, "A")["cost"], 20.0);
  EXPECT_EQ(item_of(pallet, "B")["cost"], 20.0);
  EXPECT_EQ(item_of(pallet, "C")["cost"], 20.0);
  EXPECT_EQ(item_of(pallet, "D")["cost"], 40.0);
  EXPECT_EQ(item_of(pallet, "D")["costSource"], "OWN");
  EXPECT_EQ(item_of(pallet, "A")["listingIds"].size(), 3u);

  // By asking price the remaining 60.00 goes 6 : 18 : 36.
  ASSERT_EQ(service.patch("/api/pallets/P-100", {{"split", "BY_PRICE"}}).status, 200);
  pallet = service.get("/api/pallets/P-100").json();
  EXPECT_EQ(item_of(pallet, "A")["cost"], 6.0);
  EXPECT_EQ(item_of(pallet, "B")["cost"], 18.0);
  EXPECT_EQ(item_of(pallet, "C")["cost"], 36.0);

  // Three equal shares of 100.00 are 33.34, 33.33 and 33.33.
  ASSERT_EQ(service.post("/api/pallets", {{"code", "P-3"}, {"totalCost", 100}}).status, 201);
  for (const char* pwid : {"X", "Y", "Z"}) listing_on(service, pwid, "P-3", 5);
  pallet = service.get("/api/pallets/P-3").json();
  EXPECT_EQ(item_of(pallet, "X")["cost"], 33.34);
  EXPECT_EQ(item_of(pallet, "Y")["cost"], 33.33);
  EXPECT_EQ(item_of(pallet, "Z")["cost"], 33.33);
}

TEST(Pallets, AreRefusedAndNamedAsTheyShouldBe) {
  Service service;
  struct Case {
    const char* name;
    Json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"no code", {{"totalCost", 1}}, 400},
      {"a blank code", {{"code", "  "}, {"totalCost", 1}}, 400},
      {"no cost", {{"code", "P1"}}, 400},
      {"a negative cost", {{"code", "P1"}, {"totalCost", -1}}, 400},
      {"three decimals", {{"code", "P1"}, {"totalCost", 1.005}}, 400},
      {"a bad split", {{"code", "P1"}, {"totalCost", 1}, {"split", "HALF"}}, 400},
      {"a bad day", {{"code", "P1"}, {"totalCost", 1}, {"purchasedAt", "yesterday"}}, 400},
      {"an unknown member", {{"code", "P1"}, {"totalCost", 1}, {"colour", "red"}}, 400},
      {"a good one", {{"code", "P1"}, {"totalCost", 1}}, 201},
      {"the same code again", {{"code", "P1"}, {"totalCost", 2}}, 409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(service.post("/api/pallets", c.body).status, c.status);
  }
  // A code that listings name but nothing records is a pallet too, with no cost yet.
  listing_on(service, "N1", "UNRECORDED", 12);
  const Json listed = service.get("/api/pallets").json()["pallets"];
  ASSERT_EQ(listed.size(), 2u);
  bool found = false;
  for (const Json& p : listed) {
    if (p["code"] == "UNRECORDED") {
      found = true;
      EXPECT_EQ(p["recorded"], false);
      EXPECT_EQ(p["totalCost"], 0.0);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(service.get("/api/pallets/NOTHING").status, 404);
  EXPECT_EQ(service.del("/api/pallets/P1").status, 200);
  EXPECT_EQ(service.del("/api/pallets/P1").status, 404);
}

// Worked by hand:
//   pallet P-7, 90.00 over three items (30.00 each); item S2 has its own cost 10.00, so
//   S1 and S3 share 80.00 (40.00 each).
//   S1 sold on eBay 2026-01-15 for 100.00, fees 13.00, shipping 8.00: profit 100 - 40 - 13 - 8 = 39.00
//   S2 sold on Mercari 2026-02-03 for 25.00, fees 2.50, shipping 5.00: profit 25 - 10 - 2.5 - 5 = 7.50
//   S3 unsold: 40.00 of stock.
//   L1 (no pallet, own cost 5.00) sold on eBay 2026-02-05 for 20.00, fees 2.60, shipping 0: profit 12.40
TEST(Profit, ByPalletMarketplaceAndMonthMatchTheBooks) {
  Service service;
  ASSERT_EQ(service.post("/api/pallets", {{"code", "P-7"}, {"totalCost", 90}}).status, 201);
  const Json s1 = listing_on(service, "S1", "P-7", 120);
  const Json s2 = listing_on(service, "S2", "P-7", 30, 10.0, "MERCARI");
  listing_on(service, "S3", "P-7", 50);
  Json l1 = service.create_listing({{"pwid", "L1"}, {"price", 22}, {"costOfGoods", 5}});
  sell(service, s1, 100, 13, 8, "2026-01-15");
  sell(service, s2, 25, 2.5, 5, "2026-02-03");
  sell(service, l1, 20, 2.6, 0, "2026-02-05");

  const Json pallet = service.get("/api/pallets/P-7").json();
  const Json& f = pallet["figures"];
  EXPECT_EQ(f["items"], 3);
  EXPECT_EQ(f["sold"], 2);
  EXPECT_EQ(f["revenue"], 125.0);
  EXPECT_EQ(f["costOfGoodsSold"], 50.0);
  EXPECT_EQ(f["profit"], 46.5);
  EXPECT_DOUBLE_EQ(f["roi"].get<double>(), 46.5 / 50);
  EXPECT_EQ(f["unsoldCost"], 40.0);
  EXPECT_EQ(f["recovered"], 96.5);
  EXPECT_DOUBLE_EQ(f["recoveredRatio"].get<double>(), 96.5 / 90);
  EXPECT_DOUBLE_EQ(f["sellThrough"].get<double>(), 2.0 / 3);

  // Today is 2026-02-09: 30 days reach back to 2026-01-11.
  const Json by_pallet = service.get("/api/stats/profit?by=pallet&days=30").json();
  ASSERT_EQ(by_pallet["rows"].size(), 2u);
  EXPECT_EQ(by_pallet["rows"][0]["key"], nullptr);  // the item in no pallet
  EXPECT_EQ(by_pallet["rows"][0]["profit"], 12.4);
  EXPECT_EQ(by_pallet["rows"][1]["key"], "P-7");
  EXPECT_EQ(by_pallet["rows"][1]["profit"], 46.5);
  EXPECT_EQ(by_pallet["totals"]["profit"], 58.9);
  EXPECT_EQ(by_pallet["totals"]["costOfGoods"], 55.0);

  const Json by_marketplace = service.get("/api/stats/profit?by=marketplace&days=30").json();
  ASSERT_EQ(by_marketplace["rows"].size(), 2u);
  EXPECT_EQ(by_marketplace["rows"][0]["key"], "EBAY");
  EXPECT_EQ(by_marketplace["rows"][0]["itemsSold"], 2);
  EXPECT_EQ(by_marketplace["rows"][0]["revenue"], 120.0);
  EXPECT_EQ(by_marketplace["rows"][0]["profit"], 51.4);
  EXPECT_EQ(by_marketplace["rows"][1]["key"], "MERCARI");
  EXPECT_EQ(by_marketplace["rows"][1]["profit"], 7.5);

  const Json by_month = service.get("/api/stats/profit?by=month&days=60").json();
  ASSERT_EQ(by_month["rows"].size(), 2u);
  EXPECT_EQ(by_month["rows"][0]["key"], "2026-01");
  EXPECT_EQ(by_month["rows"][0]["profit"], 39.0);
  EXPECT_EQ(by_month["rows"][1]["key"], "2026-02");
  EXPECT_EQ(by_month["rows"][1]["profit"], 19.9);

  // A shorter period leaves January's sale out.
  const Json recent = service.get("/api/stats/profit?by=month&days=7").json();
  ASSERT_EQ(recent["rows"].size(), 1u);
  EXPECT_EQ(recent["totals"]["itemsSold"], 2);

  const Json by_item = service.get("/api/stats/profit?by=item&days=60").json();
  ASSERT_EQ(by_item["rows"].size(), 3u);
  EXPECT_EQ(by_item["rows"][0]["key"], "S1");  // the best seller first
  EXPECT_EQ(by_item["rows"][2]["key"], "S2");

  // The best and the worst one of three: the middle one goes.
  const Json ends = service.get("/api/stats/profit?by=item&days=60&limit=1").json();
  ASSERT_EQ(ends["rows"].size(), 2u);
  EXPECT_EQ(ends["rows"][0]["key"], "S1");
  EXPECT_EQ(ends["rows"][1]["key"], "S2");
  EXPECT_EQ(ends["totals"]["itemsSold"], 3);

  for (const char* bad : {"by=week", "days=0", "days=3651", "days=x", "limit=0"}) {
    EXPECT_EQ(service.get(std::string("/api/stats/profit?") + bad).status, 400) << bad;
  }
}

TEST(Profit, AnItemSoldTwiceCostsOnce) {
  Service service;
  set_inventory_sync(service, false);  // the seller keeps two units apart
  Json first = service.create_listing({{"pwid", "TWO"}, {"price", 40}, {"costOfGoods", 15}});
  const Json copy = service.post("/api/listings/" + first["id"].get<std::string>() + "/cross-list",
                                 {{"marketplaces", {"MERCARI"}}})
                        .json()[0];
  sell(service, first, 40, 0, 0, "2026-02-08");
  sell(service, copy, 38, 0, 0, "2026-02-09");
  const Json totals = service.get("/api/stats/profit?by=marketplace&days=7").json()["totals"];
  EXPECT_EQ(totals["itemsSold"], 2);
  EXPECT_EQ(totals["costOfGoods"], 15.0);
  EXPECT_EQ(totals["profit"], 63.0);
}

}  // namespace
}  // namespace pw::test
