// The hand-written listing serialiser must write byte for byte what the JSON
// library writes for the same record.
#include "support.h"

namespace pw::test {
namespace {

Listing base_listing() {
  Listing l;
  l.id = 42;
  l.listing_id = "LS-20260209-0001";
  l.pwid = "PWID000000001";
  l.title = "Apple AirPods Pro 2nd Gen - Open Box";
  l.price = 189.99;
  l.created_at = kDefaultNow;
  l.updated_at = kDefaultNow + 1;
  return l;
}

TEST(ListingText, MatchesTheLibrary) {
  std::vector<Listing> cases;
  cases.push_back(base_listing());
  {
    Listing l = base_listing();  // every optional member present
    l.internal_pallet_id = "P1BBY";
    l.original_price = 249;
    l.watchers = 0;
    l.sold_price = 0.1 + 0.2;
    l.sold_to = "mike_r82";
    l.photo_urls = std::vector<std::string>{"https://img.example/1.jpg", "https://img.example/\"2\".jpg"};
    l.external_url = "https://www.ebay.com/itm/123456789012";
    l.status = ListingStatus::Sold;
    l.marketplace = Marketplace::Other;
    l.condition = ItemCondition::ForParts;
    l.format = ListingFormat::BestOffer;
    l.views = 9'007'199'254'740'993;
    cases.push_back(l);
  }
  const std::vector<std::string> titles = {
      "quote \" backslash \\ slash /",
      std::string("controls \b\f\n\r\t \x01 \x1f \x7f nul:") + std::string(1, '\0'),
      "Ünïcødé ✓ 📦 and \n a line",
      "bad UTF-8 \xff\xfe here",
      "",
  };
  for (const auto& title : titles) {
    Listing l = base_listing();
    l.title = title;
    cases.push_back(l);
  }
  for (const double price : {0.0, 1.0, 84.0, 0.1, 1e-7, 123456789.125, 1e21, 1.7976931348623157e308}) {
    Listing l = base_listing();
    l.price = price;
    l.original_price = price / 3;
    cases.push_back(l);
  }
  {
    Listing l = base_listing();
    l.photo_urls = std::vector<std::string>{};
    l.created_at = -1;
    cases.push_back(l);
  }
  for (const auto& l : cases) {
    std::string text = "prefix:";
    append_json(text, l);
    EXPECT_EQ(text, "prefix:" + to_json(l).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

}  // namespace
}  // namespace pw::test
