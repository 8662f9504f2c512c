// Which statuses each life-cycle action may start from, and where it leads.
//   publish:  DRAFT or ENDED     -> ACTIVE
//   sold:     ACTIVE or RELISTED -> SOLD
//   end:      ACTIVE or RELISTED -> ENDED
//   relist:   ENDED              -> RELISTED
// SOLD is final, and nothing leads back to DRAFT, so a listing that is not a
// draft has been published at least once.
//
// Also the rules around one item (one pwid) listed on several marketplaces:
// which listings a sale ends, where a listing may be cross-listed, and what
// each change writes into a listing's history. Plain functions, so that
// every store applies the same rules.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "records/errors.h"
#include "records/records.h"
#include "store/store.h"

namespace pw {

constexpr bool action_allowed(ListingAction action, ListingStatus from) {
  switch (action) {
    case ListingAction::Publish:
      return from == ListingStatus::Draft || from == ListingStatus::Ended;
    case ListingAction::MarkSold:
    case ListingAction::End:
      return from == ListingStatus::Active || from == ListingStatus::Relisted;
    case ListingAction::Relist:
      return from == ListingStatus::Ended;
  }
  return false;
}

constexpr ListingStatus action_result(ListingAction action) {
  switch (action) {
    case ListingAction::Publish:
      return ListingStatus::Active;
    case ListingAction::MarkSold:
      return ListingStatus::Sold;
    case ListingAction::End:
      return ListingStatus::Ended;
    case ListingAction::Relist:
      return ListingStatus::Relisted;
  }
  return ListingStatus::Draft;
}

inline std::string refusal_message(ListingAction action, ListingStatus from) {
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
  return "A listing in status " + std::string(code(from)) + " cannot be " + verb;
}

constexpr ListingEventKind action_event(ListingAction action) {
  switch (action) {
    case ListingAction::Publish:
      return ListingEventKind::Published;
    case ListingAction::MarkSold:
      return ListingEventKind::Sold;
    case ListingAction::End:
      return ListingEventKind::Ended;
    case ListingAction::Relist:
      return ListingEventKind::Relisted;
  }
  return ListingEventKind::Updated;
}

// A sale is final, and so is its price.
inline void check_price_change(const Listing& listing) {
  if (listing.status == ListingStatus::Sold) throw conflict("The price of a sold listing cannot change");
}

// Batch actions. Publish, end and relist follow action_allowed() one listing
// at a time; delete takes a listing in any status, and a price change any
// listing but a sold one (check_price_change).
constexpr std::optional<ListingAction> life_cycle_action(BatchAction action) {
  switch (action) {
    case BatchAction::Publish:
      return ListingAction::Publish;
    case BatchAction::End:
      return ListingAction::End;
    case BatchAction::Relist:
      return ListingAction::Relist;
    case BatchAction::Delete:
    case BatchAction::Price:
      break;
  }
  return std::nullopt;
}

// The reason that a batch price change gives, as the single change's
// optional reason: the history then tells a bulk change from a hand-made one.
inline constexpr const char* kBatchPriceReason = "bulk change";

// `price` changed by `percent` (-90 to 1000), rounded to whole cents, half a
// cent up. The new price is taken in cents and first rounded to a millionth
// of a cent, so that binary noise (1.15 * 50 = 57.499999999999993) does not
// decide a half cent. Past 10^13 cents a double holds no cents to round.
// 409 when the result is too large to hold.
inline double price_after_percent(double price, double percent) {
  const double cents = price * (100.0 + percent);
  if (cents < 1e15) return std::round(std::round(cents * 1e6) / 1e6) / 100.0;
  const double result = price / 100.0 * (100.0 + percent);
  if (!std::isfinite(result)) throw conflict("The new price is too large");
  return result;
}

// Inventory sync. With the switch on, the listings of one item share one
// unit of stock: selling one ends every other listing of the item that is
// still for sale (ACTIVE or RELISTED), in the same transaction, so the item
// can never be sold twice. Drafts and ended listings stay as they are; they
// sell nothing until published, and publishing needs no stock check since a
// later sale ends them again. With the switch off the seller keeps separate
// stock on each marketplace: each listing is its own unit, and two listings
// of one pwid may both sell. Either way a single listing sells only once,
// since SOLD is final.
inline bool ends_when_a_sibling_sells(const Listing& sibling) {
  return action_allowed(ListingAction::End, sibling.status);
}

// A listing that holds the item's place on its marketplace: anything but a
// sale or an end, which leave the marketplace free for a new listing.
inline bool holds_its_marketplace(const Listing& listing) {
  return listing.status != ListingStatus::Sold && listing.status != ListingStatus::Ended;
}

// Throws 400 for the source's own marketplace and 409 for a marketplace
// where the item (`item`: every listing with the source's pwid) already has
// a listing that holds it.
inline void check_cross_list(const Listing& source, const std::vector<Marketplace>& targets,
                             const std::vector<Listing>& item) {
  for (auto target : targets) {
    if (target == source.marketplace) {
      throw bad_request("The listing is already on " + std::string(code(target)));
    }
  }
  for (auto target : targets) {
    for (const auto& other : item) {
      if (other.marketplace == target && holds_its_marketplace(other)) {
        throw conflict("Item " + source.pwid + " is already listed on " + std::string(code(target)) + " (status " +
                       std::string(code(other.status)) + ")");
      }
    }
  }
}

// The draft that cross-listing `source` to `target` creates.
inline NewListing cross_listed_copy(const Listing& source, Marketplace target) {
  NewListing copy;
  copy.pwid = source.pwid;
  copy.internal_pallet_id = source.internal_pallet_id;
  copy.marketplace = target;
  copy.title = source.title;
  copy.description = source.description;
  copy.price = source.price;
  copy.condition = source.condition;
  copy.format = source.format;
  copy.photo_urls = source.photo_urls;
  return copy;
}

// History details.

inline std::string money_text(double amount) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

inline std::string price_change_detail(double from, double to, const std::optional<std::string>& reason) {
  std::string detail = money_text(from) + " to " + money_text(to);
  if (reason) detail += ": " + *reason;
  return detail;
}

inline std::string ended_by_sync_detail(const Listing& sold) { return "sold as listing " + id_text(sold.id); }

inline std::string cross_listed_detail(const std::vector<Marketplace>& targets) {
  std::string detail;
  for (auto target : targets) detail += (detail.empty() ? "" : ", ") + std::string(code(target));
  return detail;
}

inline std::string cross_listed_from_detail(const Listing& source) { return "cross-listed from " + id_text(source.id); }

// The wire names of the members that differ, for an update's history entry.
inline std::string changed_members(const Listing& before, const Listing& after) {
  std::string names;
  const auto note = [&](bool differs, const char* name) {
    if (differs) names += (names.empty() ? "" : ", ") + std::string(name);
  };
  note(before.pwid != after.pwid, "pwid");
  note(before.internal_pallet_id != after.internal_pallet_id, "internalPalletId");
  note(before.marketplace != after.marketplace, "marketplace");
  note(before.title != after.title, "title");
  note(before.description != after.description, "description");
  note(before.price != after.price, "price");
  note(before.original_price != after.original_price, "originalPrice");
  note(before.condition != after.condition, "condition");
  note(before.format != after.format, "format");
  note(before.views != after.views, "views");
  note(before.watchers != after.watchers, "watchers");
  note(before.photo_urls != after.photo_urls, "photoUrls");
  note(before.external_url != after.external_url, "externalUrl");
  return names;
}

}  // namespace pw
