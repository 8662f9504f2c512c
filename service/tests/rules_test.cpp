// The listing rules on their own: records in, what to write out, no store.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "records/time_text.h"
#include "rules/lifecycle.h"

namespace pw {
namespace {

constexpr Millis kCreated = 1'770'000'000'000;  // 2026-02-02
constexpr Millis kNow = kCreated + 5 * kMillisPerDay;

Listing listing(ListingStatus status, std::int64_t id = 7) {
  Listing l;
  l.id = id;
  l.listing_id = "LS-20260202-0007";
  l.pwid = "PW-1";
  l.marketplace = Marketplace::Ebay;
  l.title = "Stand mixer";
  l.description = "Barely used";
  l.price = 19.99;
  l.status = status;
  l.photo_urls = std::vector<std::string>{"https://img.example/1.jpg"};
  l.created_at = kCreated;
  l.updated_at = kCreated;
  return l;
}

// The refusal a rule throws: its status and message; 0 and "" when it
// throws none.
template <typename Rule>
std::pair<int, std::string> refusal(Rule rule) {
  try {
    rule();
  } catch (const RequestError& e) {
    return {e.status(), e.what()};
  }
  return {0, ""};
}

TEST(RuleActions, EachActionFromEachStatus) {
  using A = ListingAction;
  using S = ListingStatus;
  struct Case {
    A action;
    S from;
    std::optional<S> to;  // absent: refused
    const char* refused = "";
  } cases[] = {
      {A::Publish, S::Draft, S::Active},
      {A::Publish, S::Ended, S::Active},
      {A::Publish, S::Active, {}, "An active listing cannot be published"},
      {A::Publish, S::Sold, {}, "A sold listing cannot be published"},
      {A::Publish, S::Relisted, {}, "A relisted listing cannot be published"},
      {A::End, S::Active, S::Ended},
      {A::End, S::Relisted, S::Ended},
      {A::End, S::Draft, {}, "A draft listing cannot be ended"},
      {A::End, S::Sold, {}, "A sold listing cannot be ended"},
      {A::End, S::Ended, {}, "An ended listing cannot be ended"},
      {A::Relist, S::Ended, S::Relisted},
      {A::Relist, S::Draft, {}, "A draft listing cannot be relisted"},
      {A::Relist, S::Active, {}, "An active listing cannot be relisted"},
      {A::Relist, S::Sold, {}, "A sold listing cannot be relisted"},
      {A::Relist, S::Relisted, {}, "A relisted listing cannot be relisted"},
      {A::MarkSold, S::Active, S::Sold},
      {A::MarkSold, S::Relisted, S::Sold},
      {A::MarkSold, S::Draft, {}, "A draft listing cannot be marked sold"},
      {A::MarkSold, S::Sold, {}, "A sold listing cannot be marked sold"},
      {A::MarkSold, S::Ended, {}, "An ended listing cannot be marked sold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(code(c.from)) + " " + std::to_string(static_cast<int>(c.action)));
    const Listing before = listing(c.from);
    const auto act = [&] {
      return c.action == A::MarkSold ? sell_listing(before, Sale{25, "buyer"}, kNow)
                                     : apply_action(before, c.action, kNow);
    };
    EXPECT_EQ(action_allowed(c.action, c.from), c.to.has_value());
    if (!c.to) {
      EXPECT_EQ(refusal(act), std::make_pair(409, std::string(c.refused)));
      continue;
    }
    const ListingWrite write = act();
    EXPECT_EQ(write.listing.status, *c.to);
    EXPECT_EQ(write.listing.updated_at, kNow);
    EXPECT_EQ(write.event.at, kNow);
    EXPECT_EQ(write.event.event, action_event(c.action));
    EXPECT_EQ(write.event.detail, std::nullopt);
    EXPECT_FALSE(write.price_change);
    // Publishing and relisting put the listing on sale: the statistics count
    // it as published today.
    EXPECT_EQ(write.publishes, c.action == A::Publish || c.action == A::Relist);
    EXPECT_EQ(write.listing.price, before.price);
    EXPECT_EQ(write.listing.title, before.title);
  }
}

TEST(RuleActions, ASaleNeedsItsSaleAndKeepsIt) {
  EXPECT_THROW(apply_action(listing(ListingStatus::Active), ListingAction::MarkSold, kNow), std::logic_error);
  const ListingWrite sold = sell_listing(listing(ListingStatus::Relisted), Sale{12.5, "mike_r82"}, kNow);
  EXPECT_EQ(sold.listing.sold_price, 12.5);
  EXPECT_EQ(sold.listing.sold_to, "mike_r82");
  EXPECT_EQ(sold.listing.sold_at, kNow);
  EXPECT_EQ(sold.listing.price, 19.99);  // the asking price stays as it was
  const ListingWrite anonymous = sell_listing(listing(ListingStatus::Active), Sale{0, std::nullopt}, kNow);
  EXPECT_EQ(anonymous.listing.sold_price, 0);
  EXPECT_EQ(anonymous.listing.sold_to, std::nullopt);
}

TEST(RuleInventorySync, ASaleEndsOnlyTheSiblingsStillForSale) {
  const Listing sold = listing(ListingStatus::Sold, 1);
  std::vector<Listing> item;
  item.push_back(sold);  // the sale itself, as a store reads the item after writing it
  for (auto status : {ListingStatus::Draft, ListingStatus::Active, ListingStatus::Sold, ListingStatus::Ended,
                      ListingStatus::Relisted}) {
    item.push_back(listing(status, static_cast<std::int64_t>(item.size()) + 1));
  }
  item.push_back(listing(ListingStatus::Active, 1));  // the sold listing again, read before its sale

  Settings on;
  const auto ended = siblings_ended_by_sale(sold, item, on, kNow);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].listing.id, 3);  // ACTIVE
  EXPECT_EQ(ended[1].listing.id, 6);  // RELISTED
  for (const auto& write : ended) {
    EXPECT_EQ(write.listing.status, ListingStatus::Ended);
    EXPECT_EQ(write.listing.updated_at, kNow);
    EXPECT_EQ(write.event.event, ListingEventKind::EndedBySync);
    EXPECT_EQ(write.event.detail, "sold as listing 1");
    EXPECT_FALSE(write.publishes);
  }

  Settings off;
  off.automation.inventory_sync = false;
  EXPECT_TRUE(siblings_ended_by_sale(sold, item, off, kNow).empty());
}

TEST(RulePrices, KeepsTheFirstAskingPriceAndRecordsTheChange) {
  const ListingWrite first = reprice_listing(listing(ListingStatus::Active), {17.5, "slow mover"}, kNow);
  EXPECT_EQ(first.listing.price, 17.5);
  EXPECT_EQ(first.listing.original_price, 19.99);
  EXPECT_EQ(first.listing.updated_at, kNow);
  ASSERT_TRUE(first.price_change);
  EXPECT_EQ(first.price_change->old_price, 19.99);
  EXPECT_EQ(first.price_change->new_price, 17.5);
  EXPECT_EQ(first.price_change->reason, "slow mover");
  EXPECT_EQ(first.event.event, ListingEventKind::PriceChanged);
  EXPECT_EQ(first.event.detail, "19.99 to 17.50: slow mover");

  const ListingWrite second = reprice_listing(first.listing, {15, std::nullopt}, kNow + 1);
  EXPECT_EQ(second.listing.original_price, 19.99);
  EXPECT_EQ(second.event.detail, "17.50 to 15.00");

  // Even the same price is a change on the record once asked for.
  const ListingWrite same = reprice_listing(listing(ListingStatus::Draft), {19.99, std::nullopt}, kNow);
  ASSERT_TRUE(same.price_change);
  EXPECT_EQ(same.event.detail, "19.99 to 19.99");
}

TEST(RulePrices, OnlyASoldListingRefusesANewPrice) {
  for (auto status : {ListingStatus::Draft, ListingStatus::Active, ListingStatus::Ended, ListingStatus::Relisted}) {
    EXPECT_EQ(refusal([&] { reprice_listing(listing(status), {5, std::nullopt}, kNow); }).first, 0);
  }
  const std::pair<int, std::string> refused{409, "The price of a sold listing cannot change"};
  const Listing sold = listing(ListingStatus::Sold);
  EXPECT_EQ(refusal([&] { reprice_listing(sold, {5, std::nullopt}, kNow); }), refused);
  ListingChanges new_price;
  new_price.price = 5;
  EXPECT_EQ(refusal([&] { edit_listing(sold, new_price, kNow); }), refused);
  ListingBatch batch{BatchAction::Price, {sold.id}, 5, std::nullopt};
  EXPECT_EQ(refusal([&] { batch_price(batch, sold); }), refused);
}

TEST(RulePrices, PercentChangesRoundToWholeCents) {
  const struct {
    double price;
    double percent;
    double expected;
  } cases[] = {
      // the bounds of a batch: a tenth and eleven times
      {100, -90, 10},
      {0.01, -90, 0.00},  // a tenth of a cent: nothing left
      {0.01, 1000, 0.11},
      {999.99, 1000, 10999.89},
      // half a cent goes up, also where binary holds it just below
      {0.25, 10, 0.28},    // 0.275
      {2.45, -50, 1.23},   // 1.225
      {10.05, -50, 5.03},  // 5.025
      {0.1, 5, 0.11},      // 0.105
      // just below half a cent goes down
      {0.33, 1, 0.33},  // 0.3333
      {1.99, -0.25, 1.99},
      // fractions of a percent
      {50, 0.01, 50.01},  // 50.005
      {50, -0.01, 50.00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.price) + " " + std::to_string(c.percent));
    EXPECT_EQ(price_after_percent(c.price, c.percent), c.expected);
  }
  EXPECT_EQ(refusal([] { price_after_percent(1.5e308, 100); }),
            std::make_pair(409, std::string("The new price is too large")));
  // Past what cents can hold the price is only scaled, never refused.
  EXPECT_EQ(price_after_percent(1e15, 100), 2e15);
}

TEST(RulePrices, ABatchAsksAFixedPriceOrTheListingsOwnMoved) {
  const Listing active = listing(ListingStatus::Active);
  EXPECT_EQ(batch_price({BatchAction::Price, {active.id}, 12.34, std::nullopt}, active), 12.34);
  EXPECT_EQ(batch_price({BatchAction::Price, {active.id}, std::nullopt, -10.0}, active), 17.99);
  EXPECT_EQ(batch_price({BatchAction::Price, {active.id}, std::nullopt, 1000.0}, active), 219.89);
}

TEST(RuleEdits, MergesWhatTheChangesName) {
  const Listing before = listing(ListingStatus::Active);
  struct Case {
    const char* name;
    ListingChanges changes;
    std::optional<std::string> detail;
    bool repriced;
    void (*check)(const Listing&);
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}, std::nullopt, false, [](const Listing& l) {
                     EXPECT_EQ(l.title, "Stand mixer");
                     EXPECT_EQ(l.original_price, std::nullopt);
                   }});
  {
    ListingChanges c;
    c.title = "Stand mixer, red";
    c.views = 12;
    cases.push_back({"set", c, "title, views", false, [](const Listing& l) {
                       EXPECT_EQ(l.title, "Stand mixer, red");
                       EXPECT_EQ(l.views, 12);
                       EXPECT_EQ(l.description, "Barely used");
                     }});
  }
  {
    ListingChanges c;
    c.description = std::optional<std::string>();
    c.photo_urls = std::optional<std::vector<std::string>>();
    c.watchers = std::optional<std::int64_t>(3);
    cases.push_back(
        {"remove and add optional members", c, "description, watchers, photoUrls", false, [](const Listing& l) {
           EXPECT_EQ(l.description, std::nullopt);
           EXPECT_EQ(l.photo_urls, std::nullopt);
           EXPECT_EQ(l.watchers, 3);
         }});
  }
  {
    ListingChanges c;
    c.title = "Stand mixer";  // as it is
    c.price = 19.99;
    cases.push_back({"the same values", c, std::nullopt, false,
                     [](const Listing& l) { EXPECT_EQ(l.original_price, std::nullopt); }});
  }
  {
    ListingChanges c;
    c.price = 15;
    cases.push_back({"a new price keeps the first", c, "price, originalPrice", true, [](const Listing& l) {
                       EXPECT_EQ(l.price, 15);
                       EXPECT_EQ(l.original_price, 19.99);
                     }});
  }
  {
    ListingChanges c;
    c.price = 15;
    c.original_price = std::optional<double>(30);
    cases.push_back({"an originalPrice in the body wins", c, "price, originalPrice", true, [](const Listing& l) {
                       EXPECT_EQ(l.price, 15);
                       EXPECT_EQ(l.original_price, 30);
                     }});
  }
  {
    ListingChanges c;
    c.price = 15;
    c.original_price = std::optional<double>();
    cases.push_back(
        {"or removes it", c, "price", true, [](const Listing& l) { EXPECT_EQ(l.original_price, std::nullopt); }});
  }
  {
    ListingChanges c;
    c.pwid = "PW-2";
    c.marketplace = Marketplace::Mercari;
    c.condition = ItemCondition::Good;
    c.format = ListingFormat::Auction;
    c.internal_pallet_id = std::optional<std::string>("P9");
    c.external_url = std::optional<std::string>("https://shop.example/1");
    cases.push_back({"every other member", c, "pwid, internalPalletId, marketplace, condition, format, externalUrl",
                     false, [](const Listing& l) {
                       EXPECT_EQ(l.pwid, "PW-2");
                       EXPECT_EQ(l.marketplace, Marketplace::Mercari);
                       EXPECT_EQ(l.condition, ItemCondition::Good);
                       EXPECT_EQ(l.format, ListingFormat::Auction);
                       EXPECT_EQ(l.internal_pallet_id, "P9");
                       EXPECT_EQ(l.external_url, "https://shop.example/1");
                     }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListingWrite write = edit_listing(before, c.changes, kNow);
    EXPECT_EQ(write.event.event, ListingEventKind::Updated);
    EXPECT_EQ(write.event.detail, c.detail);
    EXPECT_EQ(write.price_change.has_value(), c.repriced);
    EXPECT_EQ(write.listing.updated_at, kNow);
    // What no PATCH may touch.
    EXPECT_EQ(write.listing.id, before.id);
    EXPECT_EQ(write.listing.listing_id, before.listing_id);
    EXPECT_EQ(write.listing.status, before.status);
    EXPECT_EQ(write.listing.created_at, before.created_at);
    EXPECT_FALSE(write.publishes);
    c.check(write.listing);
  }
}

TEST(RuleEdits, ASoldListingTakesChangesThatLeaveItsPrice) {
  ListingChanges c;
  c.price = 19.99;
  c.title = "Stand mixer (sold)";
  const ListingWrite write = edit_listing(listing(ListingStatus::Sold), c, kNow);
  EXPECT_EQ(write.listing.title, "Stand mixer (sold)");
  EXPECT_EQ(write.event.detail, "title");
}

TEST(RuleCrossListing, RefusesTheOwnMarketplaceAndOneTheItemHolds) {
  const Listing source = listing(ListingStatus::Active, 1);
  std::vector<Listing> item = {source};
  for (auto [marketplace, status] : {std::pair{Marketplace::Amazon, ListingStatus::Draft},
                                     {Marketplace::Mercari, ListingStatus::Sold},
                                     {Marketplace::Whatnot, ListingStatus::Ended},
                                     {Marketplace::Shopify, ListingStatus::Relisted}}) {
    Listing other = listing(status, static_cast<std::int64_t>(item.size()) + 1);
    other.marketplace = marketplace;
    item.push_back(other);
  }
  const struct {
    std::vector<Marketplace> targets;
    int status;
    const char* message;
  } cases[] = {
      {{Marketplace::Facebook}, 0, ""},
      // a sale or an end leaves the marketplace free
      {{Marketplace::Mercari, Marketplace::Whatnot}, 0, ""},
      {{Marketplace::Ebay}, 400, "The listing is already on eBay"},
      {{Marketplace::Facebook, Marketplace::Ebay}, 400, "The listing is already on eBay"},
      // the own marketplace is named before one the item holds
      {{Marketplace::Amazon, Marketplace::Ebay}, 400, "The listing is already on eBay"},
      {{Marketplace::Amazon}, 409, "Item PW-1 is already listed on Amazon (draft)"},
      {{Marketplace::Other, Marketplace::Shopify}, 409, "Item PW-1 is already listed on Shopify (relisted)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(refusal([&] { cross_list_listing(source, c.targets, item, kNow); }),
              std::make_pair(c.status, std::string(c.message)));
  }
}

TEST(RuleCrossListing, CopiesTheItemIntoDraftsAndNamesBothSides) {
  Listing source = listing(ListingStatus::Active, 4);
  source.original_price = 30;
  source.views = 99;
  source.watchers = 5;
  source.external_url = "https://www.ebay.com/itm/1";
  source.internal_pallet_id = "P1";
  source.condition = ItemCondition::LikeNew;
  source.format = ListingFormat::BestOffer;
  const CrossListing plan = cross_list_listing(source, {Marketplace::Amazon, Marketplace::Mercari}, {source}, kNow);
  ASSERT_EQ(plan.copies.size(), 2u);
  EXPECT_EQ(plan.copies[0].marketplace, Marketplace::Amazon);
  EXPECT_EQ(plan.copies[1].marketplace, Marketplace::Mercari);
  for (const auto& copy : plan.copies) {
    EXPECT_EQ(copy.pwid, "PW-1");
    EXPECT_EQ(copy.internal_pallet_id, "P1");
    EXPECT_EQ(copy.title, source.title);
    EXPECT_EQ(copy.description, source.description);
    EXPECT_EQ(copy.price, 19.99);
    EXPECT_EQ(copy.condition, ItemCondition::LikeNew);
    EXPECT_EQ(copy.format, ListingFormat::BestOffer);
    EXPECT_EQ(copy.photo_urls, source.photo_urls);
    // What belongs to the source's own marketplace stays there.
    EXPECT_EQ(copy.original_price, std::nullopt);
    EXPECT_EQ(copy.views, 0);
    EXPECT_EQ(copy.watchers, std::nullopt);
    EXPECT_EQ(copy.external_url, std::nullopt);
  }
  EXPECT_EQ(plan.copy_event.event, ListingEventKind::Created);
  EXPECT_EQ(plan.copy_event.detail, "cross-listed from 4");
  EXPECT_EQ(plan.source_event.event, ListingEventKind::CrossListed);
  EXPECT_EQ(plan.source_event.detail, "AMAZON, MERCARI");
  EXPECT_EQ(plan.source_event.at, kNow);
}

TEST(RuleTemplates, ChangesAndToggling) {
  ListingTemplate t;
  t.id = 3;
  t.name = "Electronics";
  t.title_template = "{title}";
  t.default_format = ListingFormat::Auction;
  t.best_offer_enabled = true;
  t.category_name = "Audio";
  t.created_at = kCreated;

  TemplateChanges c;
  c.name = "Audio gear";
  c.default_format = std::optional<ListingFormat>();
  c.default_shipping_price = std::optional<double>(4.99);
  c.is_active = false;
  const ListingTemplate edited = edit_template(t, c, kNow);
  EXPECT_EQ(edited.name, "Audio gear");
  EXPECT_EQ(edited.default_format, std::nullopt);
  EXPECT_EQ(edited.default_shipping_price, 4.99);
  EXPECT_FALSE(edited.is_active);
  EXPECT_EQ(edited.best_offer_enabled, true);
  EXPECT_EQ(edited.category_name, "Audio");
  EXPECT_EQ(edited.title_template, "{title}");
  EXPECT_EQ(edited.id, 3);
  EXPECT_EQ(edited.created_at, kCreated);
  EXPECT_EQ(edited.updated_at, kNow);

  const ListingTemplate on = toggle_template_active(edited, kNow + 1);
  EXPECT_TRUE(on.is_active);
  EXPECT_EQ(on.updated_at, kNow + 1);
  EXPECT_FALSE(toggle_template_active(on, kNow + 2).is_active);
}

TEST(RuleMoney, FiguresRoundToCents) {
  EXPECT_EQ(money_text(0), "0.00");
  EXPECT_EQ(money_text(17.5), "17.50");
  EXPECT_EQ(money_text(1234567.891), "1234567.89");

  EXPECT_EQ(average_price(0, 0), 0);
  EXPECT_EQ(average_price(30'000'000, 4), 7.5);
  EXPECT_EQ(average_price(10'000'000, 3), 3.33);
  EXPECT_EQ(average_price(20'000'000, 3), 6.67);
  EXPECT_EQ(average_days_to_sell(0, 0), 0);
  EXPECT_EQ(average_days_to_sell(3.0 * kMillisPerDay, 2), 1.5);
  EXPECT_EQ(average_days_to_sell(kMillisPerDay, 3), 0.33);
  EXPECT_EQ(dollars_from_micros(1'990'000), 1.99);

  EXPECT_EQ(sell_through_rate(0, 0), 0);
  EXPECT_EQ(sell_through_rate(3, 0), 0);
  EXPECT_EQ(sell_through_rate(1, 3), 33.33);
  EXPECT_EQ(sell_through_rate(2, 3), 66.67);
  EXPECT_EQ(sell_through_rate(4, 4), 100);
}

TEST(RuleListingReferences, TheDayAndItsPlaceAmongTheDaysListings) {
  EXPECT_EQ(listing_reference(millis_from_civil(2026, 2, 9) + 5000, 1), "LS-20260209-0001");
  EXPECT_EQ(listing_reference(millis_from_civil(2026, 12, 31) + kMillisPerDay - 1, 42), "LS-20261231-0042");
  EXPECT_EQ(listing_reference(millis_from_civil(2026, 2, 9), 12345), "LS-20260209-12345");
}

}  // namespace
}  // namespace pw
