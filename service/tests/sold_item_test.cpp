// Once an item sold with inventory sync on, none of its other listings can
// be offered again: publishing or relisting one would sell the one unit a
// second time.
#include "support.h"

namespace pw::test {
namespace {

std::string id_of(const Json& listing) { return listing["id"].get<std::string>(); }

// An item sold on eBay on Dec 29, 2026, with a Mercari listing that the sale
// ended and a Facebook draft.
struct SoldItem {
  std::string sold, ended, draft;
};

SoldItem sold_item(Service& service) {
  service.set_now(millis_from_civil(2026, 12, 29) + 15 * 3'600'000);
  SoldItem item;
  item.sold = id_of(service.listing_through({"publish"}, {{"pwid", "PW-MUG"}, {"marketplace", "EBAY"}}));
  item.ended = id_of(service.listing_through({"publish"}, {{"pwid", "PW-MUG"}, {"marketplace", "MERCARI"}}));
  item.draft = id_of(service.create_listing({{"pwid", "PW-MUG"}, {"marketplace", "FACEBOOK"}}));
  const Reply sale = service.post("/api/listings/" + item.sold + "/sold", Json{{"soldPrice", 12}});
  EXPECT_EQ(sale.status, 200) << sale.body;
  EXPECT_EQ(service.get("/api/listings/" + item.ended).json()["status"], "ENDED");
  return item;
}

constexpr const char* kSold = "This item sold on eBay on Dec 29, 2026";

TEST(SoldItem, ItsOtherListingsCannotBePublishedOrRelisted) {
  Service service;
  const SoldItem item = sold_item(service);
  const std::string before = store_snapshot(service);
  for (const auto& [id, action] : {std::pair{item.ended, "publish"}, {item.ended, "relist"}, {item.draft, "publish"}}) {
    SCOPED_TRACE(std::string(action) + " " + id);
    const Reply reply = service.post("/api/listings/" + id + "/" + action);
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.message(), kSold);
  }
  EXPECT_EQ(store_snapshot(service), before);
  // What leaves the item off sale is still allowed.
  EXPECT_EQ(service.patch("/api/listings/" + item.draft, Json{{"title", "Blue mug"}}).status, 200);
  EXPECT_EQ(service.del("/api/listings/" + item.draft).status, 200);
}

TEST(SoldItem, ABatchRefusesThemOneByOne) {
  Service service;
  const SoldItem item = sold_item(service);
  const std::string unsold = id_of(service.create_listing());
  const Reply publish =
      service.post("/api/listings/batch", Json{{"action", "publish"}, {"ids", {item.ended, item.draft, unsold}}});
  ASSERT_EQ(publish.status, 200) << publish.body;
  const Json published = publish.json()["results"];
  for (int i : {0, 1}) {
    EXPECT_EQ(published[i]["status"], 409);
    EXPECT_EQ(published[i]["message"], kSold);
  }
  EXPECT_EQ(published[2]["status"], 200);
  const Reply relist = service.post("/api/listings/batch", Json{{"action", "relist"}, {"ids", {item.ended}}});
  ASSERT_EQ(relist.status, 200) << relist.body;
  EXPECT_EQ(relist.json()["results"][0]["message"], kSold);
  EXPECT_EQ(service.get("/api/listings/" + item.ended).json()["status"], "ENDED");
  EXPECT_EQ(service.get("/api/listings/" + item.draft).json()["status"], "DRAFT");
}

TEST(SoldItem, WithInventorySyncOffEachListingIsItsOwnUnit) {
  Service service;
  set_inventory_sync(service, false);
  const std::string sold = id_of(service.listing_through({"publish", "sold"}, {{"pwid", "PW-PAIR"}}));
  const std::string other = id_of(service.create_listing({{"pwid", "PW-PAIR"}, {"marketplace", "MERCARI"}}));
  EXPECT_EQ(service.post("/api/listings/" + other + "/publish").status, 200);
  EXPECT_NE(sold, other);
}

}  // namespace
}  // namespace pw::test
