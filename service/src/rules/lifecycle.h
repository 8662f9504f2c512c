// What a listing may do next, and what each change makes of it. Every store
// loads the listings a change needs, asks these functions, and saves what
// they answer; no rule is decided in a store.
//
// Which statuses each life-cycle action may start from, and where it leads.
//   publish:  DRAFT or ENDED     -> ACTIVE
//   sold:     ACTIVE or RELISTED -> SOLD
//   end:      ACTIVE or RELISTED -> ENDED
//   relist:   ENDED              -> RELISTED
// SOLD is final, and nothing leads back to DRAFT, so a listing that is not a
// draft has been published at least once.
//
// The rules of one item listed on several marketplaces are in cross_list.h,
// the history's texts in history.h, rounding in money.h, templates in
// templates.h; this header brings them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/errors.h"
#include "records/records.h"
#include "rules/cross_list.h"
#include "rules/history.h"
#include "rules/money.h"
#include "rules/templates.h"

namespace pw {

// Life-cycle actions, and which statuses each may start from (above).
enum class ListingAction { Publish, End, Relist, MarkSold };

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

// "A sold listing cannot be published": the 409's message.
std::string refusal_message(ListingAction action, ListingStatus from);

// A sale is final, and so is its price: throws 409 for a sold listing.
void check_price_change(const Listing& listing);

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

// The price that a batch price change asks of `current`: the batch's fixed
// price, or the listing's own price moved by the batch's percentage.
// 409 for a sold listing, for a result too large to hold, and for one that
// rounds to nothing.
double batch_price(const ListingBatch& batch, const Listing& current);

// Inventory sync. With the switch on, the listings of one item share one
// unit of stock: selling one ends every other listing of the item that is
// still for sale (ACTIVE or RELISTED), in the same transaction, so the item
// can never be sold twice. Drafts and ended listings stay as they are; they
// sell nothing until published, and publishing needs no stock check since a
// later sale ends them again. With the switch off the seller keeps separate
// stock on each marketplace: each listing is its own unit, and two listings
// of one pwid may both sell. Either way a single listing sells only once,
// since SOLD is final.
bool ends_when_a_sibling_sells(const Listing& sibling);

// A listing's reference, "LS-20260209-0001": the day it was created and its
// place among that day's listings, from 1.
std::string listing_reference(Millis created, std::int64_t sequence_of_the_day);

// One row of the price history.
struct PriceRecord {
  double old_price = 0;
  double new_price = 0;
  std::optional<std::string> reason;
};

// What a change decided for one stored listing. The store writes all of it
// in one transaction: the listing, the history entry (at event.at), the
// price-history row if any, and for a change that publishes, event.at as the
// listing's published time (and its first published time, the first time).
struct ListingWrite {
  Listing listing;
  ListingEvent event;
  std::optional<PriceRecord> price_change;
  bool publishes = false;
};

// Publish, end or relist: 409 with refusal_message() when the listing's
// status does not allow it. Marking sold goes through sell_listing().
ListingWrite apply_action(const Listing& listing, ListingAction action, Millis now);

// Marks the listing sold: 409 unless it is ACTIVE or RELISTED. The sale
// took place at its own time, else now; a sale recorded without its fees
// takes them from the marketplace's rate (its percentage of the price plus
// its fixed amount, to the cent), when there is one.
ListingWrite sell_listing(const Listing& listing, const Sale& sale, Millis now, const FeeRate& rate = {});

// A sold listing's figures recorded afterwards: 409 for a listing that is
// not sold. The history entry names the members that differ.
ListingWrite record_sale(const Listing& listing, const SaleChanges& changes, Millis now);

// A sale, and the other listings of the item that it ended (inventory sync).
struct SaleOutcome {
  Listing listing;
  std::vector<std::int64_t> ended_listing_ids;  // in id order
};

// The other listings of the item that a sale of `sold` ends, in the order of
// `item` (every listing with the sold listing's pwid, the sold one included
// or not). None when the settings keep inventory sync off.
std::vector<ListingWrite> siblings_ended_by_sale(const Listing& sold, const std::vector<Listing>& item,
                                                 const Settings& settings, Millis now);

// A new asking price: 409 for a sold listing. The first asking price stays
// as originalPrice; the change goes into the price history, with its reason.
ListingWrite reprice_listing(const Listing& listing, const PriceChange& change, Millis now);

// A PATCH: every member that `changes` names is set (an optional member to
// absent where it says so). A price that differs is a reprice as above, but
// without a reason, and an originalPrice in the same body wins over the one
// the reprice keeps. The history entry names the members that differ.
ListingWrite edit_listing(const Listing& listing, const ListingChanges& changes, Millis now);

}  // namespace pw
