// Inventory sync: a sale ends the item's other listings that are still for
// sale, so one item is never sold twice; with the switch off each listing
// is its own stock.
#include <barrier>
#include <map>
#include <thread>

#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

std::string status_of(Service& service, const std::string& id) {
  return service.get("/api/listings/" + id).json()["status"];
}

// The status counts of /stats/status against a count over the listings.
void expect_statistics_match_the_listings(Service& service) {
  std::map<std::string, std::int64_t> counted;
  for (const auto& l : service.get("/api/listings").json()) ++counted[l["status"].get<std::string>()];
  for (const auto& entry : service.get("/api/stats/status").json()) {
    EXPECT_EQ(entry["count"], counted[entry["status"].get<std::string>()]) << entry["status"];
  }
  const Json overview = service.get("/api/stats").json();
  EXPECT_EQ(overview["totalActive"], counted["ACTIVE"]);
  EXPECT_EQ(overview["totalSold"], counted["SOLD"]);
}

// One item on every marketplace in every status, and another item beside it.
struct Item {
  std::string sold;                           // the ACTIVE listing that the test sells
  std::map<std::string, std::string> others;  // what -> id
};

Item listed_everywhere(Service& service) {
  const Json item = {{"pwid", "PWID-SHARED"}};
  auto with = [&](const char* marketplace) {
    Json members = item;
    members["marketplace"] = marketplace;
    return members;
  };
  Item listed;
  listed.sold = id_of(service.listing_through({"publish"}, with("EBAY")));
  listed.others["active"] = id_of(service.listing_through({"publish"}, with("AMAZON")));
  listed.others["relisted"] = id_of(service.listing_through({"publish", "end", "relist"}, with("MERCARI")));
  listed.others["draft"] = id_of(service.create_listing(with("WHATNOT")));
  listed.others["ended"] = id_of(service.listing_through({"publish", "end"}, with("FACEBOOK")));
  listed.others["other item"] = id_of(service.listing_through({"publish"}, {{"marketplace", "SHOPIFY"}}));
  return listed;
}

TEST(InventorySync, ASaleEndsTheItemsOtherListingsStillForSale) {
  Service service;
  const Item item = listed_everywhere(service);
  service.advance(60'000);
  const Reply sale = service.post("/api/listings/" + item.sold + "/sold", Json{{"soldPrice", 120}});
  ASSERT_EQ(sale.status, 200) << sale.body;
  EXPECT_EQ(sale.json()["status"], "SOLD");
  EXPECT_EQ(sale.json()["endedListingIds"], Json({item.others.at("active"), item.others.at("relisted")}));

  const struct {
    const char* what;
    const char* status;
  } after[] = {
      {"active", "ENDED"}, {"relisted", "ENDED"}, {"draft", "DRAFT"}, {"ended", "ENDED"}, {"other item", "ACTIVE"},
  };
  for (const auto& c : after) {
    SCOPED_TRACE(c.what);
    const Json listing = service.get("/api/listings/" + item.others.at(c.what)).json();
    EXPECT_EQ(listing["status"], c.status);
    const bool ended_now = std::string(c.what) == "active" || std::string(c.what) == "relisted";
    EXPECT_EQ(listing["updatedAt"] == "2026-02-09T14:04:11.512Z", ended_now);
  }
  expect_statistics_match_the_listings(service);

  // The item is gone: its ended listings cannot be sold any more.
  const Reply again = service.post("/api/listings/" + item.others.at("active") + "/sold", Json{{"soldPrice", 1}});
  EXPECT_EQ(again.status, 409);
}

TEST(InventorySync, SwitchedOffASaleEndsNothing) {
  Service service;
  set_inventory_sync(service, false);
  const Item item = listed_everywhere(service);
  const std::string before = service.get("/api/listings?pwid=PWID-SHARED").body;
  const Reply sale = service.post("/api/listings/" + item.sold + "/sold", Json{{"soldPrice", 120}});
  ASSERT_EQ(sale.status, 200) << sale.body;
  EXPECT_EQ(sale.json()["endedListingIds"], Json::array());
  for (const auto& [what, id] : item.others) {
    SCOPED_TRACE(what);
    EXPECT_NE(status_of(service, id), "SOLD");
  }
  EXPECT_EQ(status_of(service, item.others.at("active")), "ACTIVE");
  // Separate stock: the same item sells again on another marketplace.
  EXPECT_EQ(service.post("/api/listings/" + item.others.at("active") + "/sold", Json{{"soldPrice", 110}}).status, 200);
  expect_statistics_match_the_listings(service);
}

// Two buyers at once, on the real server over HTTP. A file store, so that
// reads run on their own connections beside the writer as in the product
// (an in-memory store runs every request on its one connection, one at a
// time). Each round races two sales; the table says what must come out.
TEST(InventorySync, RacingSalesOfOneItem) {
  const struct {
    const char* what;
    bool sync;
    bool same_listing;  // both sales of one listing, else of two listings of one item
    int successes;      // of the two sales
  } cases[] = {
      {"two listings, sync on", true, false, 1},
      {"one listing, sync on", true, true, 1},
      {"one listing, sync off", false, true, 1},
      // The seller keeps separate stock: both sell.
      {"two listings, sync off", false, false, 2},
  };
  constexpr int kRounds = 25;
  TempDir dir;
  ServiceOptions options;
  options.db_path = dir.path() + "/listings.db";
  Service service(options);
  int items = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_inventory_sync(service, c.sync);
    for (int round = 0; round < kRounds; ++round) {
      const Json item = {{"pwid", "RACE-" + std::to_string(++items)}};
      const std::string a = id_of(service.listing_through({"publish"}, item));
      const std::string b =
          c.same_listing
              ? a
              : id_of(service.listing_through({"publish"}, {{"pwid", item["pwid"]}, {"marketplace", "AMAZON"}}));
      std::barrier start(2);
      int statuses[2] = {0, 0};
      const auto sell = [&](int who, const std::string& id) {
        start.arrive_and_wait();
        statuses[who] = service.post("/api/listings/" + id + "/sold", Json{{"soldPrice", 10 + who}}).status;
      };
      std::thread first(sell, 0, a);
      std::thread second(sell, 1, b);
      first.join();
      second.join();
      const int successes = (statuses[0] == 200) + (statuses[1] == 200);
      EXPECT_EQ(successes, c.successes) << "round " << round;
      EXPECT_EQ((statuses[0] == 409) + (statuses[1] == 409), 2 - c.successes) << "round " << round;
      int sold = 0;
      for (const auto& l : service.get("/api/listings?pwid=" + item["pwid"].get<std::string>()).json()) {
        sold += l["status"] == "SOLD";
      }
      EXPECT_EQ(sold, c.successes) << "round " << round;
    }
  }
  expect_statistics_match_the_listings(service);
}

}  // namespace
}  // namespace pw::test
