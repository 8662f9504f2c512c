// A sale's real figures: when it took place, what the marketplace and the
// shipping took, recorded with the sale or afterwards; fees default from
// each marketplace's rate.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

Json all_rates(double ebay_percent = 0, double ebay_fixed = 0) {
  Json rates = Json::object();
  for (auto code : Codes<Marketplace>::all) rates[std::string(code)] = {{"percent", 0}, {"fixed", 0}};
  rates["EBAY"] = {{"percent", ebay_percent}, {"fixed", ebay_fixed}};
  return rates;
}

TEST(SaleFigures, ASaleCarriesItsDateFeesAndShipping) {
  Service service;
  const Json listing = service.listing_through({"publish"}, {{"price", 80}});
  const Reply sold = service.post("/api/listings/" + id_of(listing) + "/sold",
                                  Json{{"soldPrice", 75},
                                       {"soldTo", "ada"},
                                       {"soldAt", "2026-02-07T10:00:00Z"},
                                       {"fees", 9.94},
                                       {"shippingCost", 6.5}});
  ASSERT_EQ(sold.status, 200) << sold.body;
  const Json answer = sold.json();
  EXPECT_EQ(answer["soldAt"], "2026-02-07T10:00:00.000Z");
  EXPECT_EQ(answer["fees"], 9.94);
  EXPECT_EQ(answer["shippingCost"], 6.5);
  // The sale counts on the day it took place.
  const Json revenue = service.get("/api/stats/revenue?days=7").json();
  EXPECT_EQ(revenue[4], Json({{"date", "2026-02-07"}, {"revenue", 75.0}}));
  EXPECT_EQ(revenue[6]["revenue"], 0.0);
  // A sale with its price alone still sells, at the moment it is recorded.
  const Json other = service.listing_through({"publish"});
  const Json plain = service.post("/api/listings/" + id_of(other) + "/sold", Json{{"soldPrice", 0}}).json();
  EXPECT_EQ(plain["soldAt"], "2026-02-09T14:03:11.512Z");
  EXPECT_FALSE(plain.contains("fees"));
  EXPECT_FALSE(plain.contains("shippingCost"));
}

TEST(SaleFigures, FeesDefaultFromTheMarketplacesRate) {
  Service service;
  EXPECT_EQ(service.get("/api/settings/fees").json(), all_rates());  // a new store takes nothing
  ASSERT_EQ(service.put("/api/settings/fees", all_rates(13.25, 0.3)).status, 200);
  EXPECT_EQ(service.get("/api/settings/fees").json(), all_rates(13.25, 0.3));
  const struct {
    const char* marketplace;
    Json sale;
    std::optional<double> fees;
  } cases[] = {
      {"EBAY", {{"soldPrice", 100}}, 13.55},
      {"EBAY", {{"soldPrice", 19.99}}, 2.95},  // 2.9486... to the cent
      {"EBAY", {{"soldPrice", 100}, {"fees", 4}}, 4},
      {"EBAY", {{"soldPrice", 100}, {"fees", 0}}, 0},
      {"MERCARI", {{"soldPrice", 100}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sale.dump());
    const Json listing = service.listing_through({"publish"}, {{"marketplace", c.marketplace}});
    const Json sold = service.post("/api/listings/" + id_of(listing) + "/sold", c.sale).json();
    if (c.fees) {
      EXPECT_EQ(sold["fees"], *c.fees);
    } else {
      EXPECT_FALSE(sold.contains("fees"));
    }
  }
}

TEST(SaleFigures, ASalesFiguresCanBeRecordedAfterwards) {
  Service service;
  const Json listing = service.listing_through({"publish", "sold"});
  const std::string sale = "/api/listings/" + id_of(listing) + "/sale";
  service.advance(60'000);
  const Reply recorded =
      service.patch(sale, Json{{"fees", 12.1}, {"shippingCost", 8}, {"soldTo", "bob"}, {"soldAt", "2026-02-08"}});
  ASSERT_EQ(recorded.status, 200) << recorded.body;
  const Json after = recorded.json();
  EXPECT_EQ(after["fees"], 12.1);
  EXPECT_EQ(after["shippingCost"], 8);
  EXPECT_EQ(after["soldTo"], "bob");
  EXPECT_EQ(after["soldAt"], "2026-02-08T00:00:00.000Z");
  EXPECT_EQ(after["soldPrice"], listing["soldPrice"]);
  EXPECT_EQ(service.get("/api/listings/" + id_of(listing) + "/history").json().back()["detail"],
            "soldTo, soldAt, fees, shippingCost");
  // Removing a figure, and an unchanged one writing nothing.
  EXPECT_FALSE(service.patch(sale, Json{{"shippingCost", nullptr}}).json().contains("shippingCost"));
  const std::string before = store_snapshot(service);
  EXPECT_EQ(service.patch(sale, Json{{"fees", 12.1}}).status, 200);
  EXPECT_EQ(store_snapshot(service), before);
  // Only a sold listing has a sale.
  const Json active = service.listing_through({"publish"});
  const Reply refused = service.patch("/api/listings/" + id_of(active) + "/sale", Json{{"fees", 1}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.message(), "Only a sold listing has a sale to record");
}

TEST(SaleFigures, BadFiguresAreRefused) {
  Service service;
  const Json listing = service.listing_through({"publish"});
  const std::string path = "/api/listings/" + id_of(listing);
  const std::string time_message =
      "soldAt must be a time such as 2026-02-09T14:03:11.512Z or a day such as 2026-02-09";
  const struct {
    std::string path;
    std::string method;
    Json body;
    std::string message;
  } cases[] = {
      {path + "/sold", "POST", {{"soldPrice", 5}, {"soldAt", "2026-02-30"}}, time_message},
      {path + "/sold", "POST", {{"soldPrice", 5}, {"soldAt", "2026-02-09T25:00:00Z"}}, time_message},
      {path + "/sold", "POST", {{"soldPrice", 5}, {"soldAt", "2026-02-09 10:00"}}, time_message},
      {path + "/sold", "POST", {{"soldPrice", 5}, {"soldAt", "2026-02-09T10:00:00+01:00"}}, time_message},
      {path + "/sold", "POST", {{"soldPrice", 5}, {"fees", -1}}, "fees must be a finite number >= 0"},
      {path + "/sold", "POST", {{"soldPrice", 5}, {"shippingCost", 1.005}}, "shippingCost must have at most two decimals"},
      {path, "PATCH", {{"fees", 3}}, "fees is set by marking the listing sold"},
      {path, "PATCH", {{"soldAt", "2026-02-09"}}, "soldAt is set by marking the listing sold"},
      {path + "/sale", "PATCH", {{"soldPrice", 3}}, "Unknown member: soldPrice"},
      {"/api/settings/fees", "PUT", Json::object(), "EBAY is required"},
      {"/api/settings/fees", "PUT", [] { Json r = all_rates(); r["EBAY"]["percent"] = 120; return r; }(),
       "EBAY.percent must be a number from 0 to 100"},
      {"/api/settings/fees", "PUT", [] { Json r = all_rates(); r["OTHER"]["fixed"] = 0.001; return r; }(),
       "fixed must have at most two decimals"},
      {"/api/settings/fees", "PUT", [] { Json r = all_rates(); r["ETSY"] = r["EBAY"]; return r; }(),
       "Unknown member: ETSY"},
  };
  const std::string before = store_snapshot(service);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body.dump().substr(0, 80));
    const Reply reply = service.request(c.method, c.path, c.body.dump());
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.message(), c.message);
  }
  EXPECT_EQ(store_snapshot(service), before);
  EXPECT_EQ(service.get("/api/settings/fees").json(), all_rates());
}

}  // namespace
}  // namespace pw::test
