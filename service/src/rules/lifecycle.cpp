#include "rules/lifecycle.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "records/listing.h"

namespace pw {

namespace {

// Keeps the first asking price as originalPrice; answers the price-history row.
PriceRecord reprice(Listing& l, double price, const std::optional<std::string>& reason) {
  check_price_change(l);
  if (!l.original_price) l.original_price = l.price;
  PriceRecord record{l.price, price, reason};
  l.price = price;
  return record;
}

// Every member the changes name but the price, which reprice() sets.
void merge_changes(Listing& l, const ListingChanges& c) {
  for_each_caller_member([&](const auto& member) {
    if constexpr (!std::is_same_v<typename std::decay_t<decltype(member)>::KindType, field::Price>) {
      if (c.*member.change) l.*member.field = *(c.*member.change);
    }
  });
}

ListingWrite write_of(const Listing& listing, Millis now, ListingEventKind event) {
  ListingWrite write{listing, {now, event, std::nullopt}, std::nullopt, false};
  write.listing.updated_at = now;
  return write;
}

}  // namespace

std::string refusal_message(ListingAction action, ListingStatus from) {
  const char* verb = "";
  switch (action) {
    case ListingAction::Publish:
      verb = "published";
      break;
    case ListingAction::MarkSold:
      verb = "marked sold";
      break;
    case ListingAction::End:
      verb = "ended";
      break;
    case ListingAction::Relist:
      verb = "relisted";
      break;
  }
  std::string status(label(from));
  for (char& c : status) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool vowel = status.find_first_of("aeiou") == 0;
  return std::string(vowel ? "An " : "A ") + status + " listing cannot be " + verb;
}

void check_price_change(const Listing& listing) {
  if (listing.status == ListingStatus::Sold) throw conflict("The price of a sold listing cannot change");
}

double batch_price(const ListingBatch& batch, const Listing& current) {
  check_price_change(current);
  if (batch.price) return *batch.price;
  if (!batch.percent) throw std::logic_error("a batch price change needs a price or a percentage");
  const double price = price_after_percent(current.price, *batch.percent);
  if (price <= 0) throw conflict("The new price would be " + money_text(price) + ", and a price must be more than 0");
  return price;
}

bool ends_when_a_sibling_sells(const Listing& sibling) { return action_allowed(ListingAction::End, sibling.status); }

std::string listing_reference(Millis created, std::int64_t sequence_of_the_day) {
  char sequence[24];
  std::snprintf(sequence, sizeof sequence, "%04lld", static_cast<long long>(sequence_of_the_day));
  return "LS-" + compact_day(created) + "-" + sequence;
}

ListingWrite apply_action(const Listing& listing, ListingAction action, Millis now) {
  if (action == ListingAction::MarkSold) throw std::logic_error("marking a listing sold needs the sale");
  if (!action_allowed(action, listing.status)) throw conflict(refusal_message(action, listing.status));
  ListingWrite write = write_of(listing, now, action_event(action));
  write.listing.status = action_result(action);
  write.publishes = action == ListingAction::Publish || action == ListingAction::Relist;
  return write;
}

ListingWrite sell_listing(const Listing& listing, const Sale& sale, Millis now, const FeeRate& rate) {
  if (!action_allowed(ListingAction::MarkSold, listing.status)) {
    throw conflict(refusal_message(ListingAction::MarkSold, listing.status));
  }
  ListingWrite write = write_of(listing, now, action_event(ListingAction::MarkSold));
  write.listing.status = action_result(ListingAction::MarkSold);
  write.listing.sold_price = sale.sold_price;
  write.listing.sold_to = sale.sold_to;
  write.listing.sold_at = sale.sold_at.value_or(now);
  write.listing.fees = sale.fees;
  if (!sale.fees && (rate.percent > 0 || rate.fixed > 0)) {
    write.listing.fees = whole_cents(sale.sold_price * rate.percent / 100 + rate.fixed);
  }
  write.listing.shipping_cost = sale.shipping_cost;
  return write;
}

ListingWrite record_sale(const Listing& listing, const SaleChanges& changes, Millis now) {
  if (listing.status != ListingStatus::Sold) throw conflict("Only a sold listing has a sale to record");
  ListingWrite write = write_of(listing, now, ListingEventKind::Updated);
  Listing& l = write.listing;
  std::string changed;
  const auto set = [&](auto& member, const auto& change, const char* name) {
    if (!change || member == *change) return;
    member = *change;
    changed += (changed.empty() ? "" : ", ") + std::string(name);
  };
  set(l.sold_to, changes.sold_to, "soldTo");
  set(l.sold_at, changes.sold_at, "soldAt");
  set(l.fees, changes.fees, "fees");
  set(l.shipping_cost, changes.shipping_cost, "shippingCost");
  if (!changed.empty()) write.event.detail = std::move(changed);
  return write;
}

std::vector<ListingWrite> siblings_ended_by_sale(const Listing& sold, const std::vector<Listing>& item,
                                                 const Settings& settings, Millis now) {
  std::vector<ListingWrite> ended;
  if (!settings.automation.inventory_sync) return ended;
  for (const Listing& sibling : item) {
    if (sibling.id == sold.id || !ends_when_a_sibling_sells(sibling)) continue;
    ListingWrite write = write_of(sibling, now, ListingEventKind::EndedBySync);
    write.listing.status = ListingStatus::Ended;
    write.event.detail = ended_by_sync_detail(sold);
    ended.push_back(std::move(write));
  }
  return ended;
}

ListingWrite reprice_listing(const Listing& listing, const PriceChange& change, Millis now) {
  ListingWrite write = write_of(listing, now, ListingEventKind::PriceChanged);
  write.price_change = reprice(write.listing, change.price, change.reason);
  write.event.detail = price_change_detail(listing.price, change.price, change.reason);
  return write;
}

ListingWrite edit_listing(const Listing& listing, const ListingChanges& changes, Millis now) {
  ListingWrite write = write_of(listing, now, ListingEventKind::Updated);
  if (changes.price && *changes.price != listing.price) {
    write.price_change = reprice(write.listing, *changes.price, std::nullopt);
  }
  merge_changes(write.listing, changes);
  if (std::string changed = changed_members(listing, write.listing); !changed.empty()) {
    write.event.detail = std::move(changed);
  }
  return write;
}

}  // namespace pw
