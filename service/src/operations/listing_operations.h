// Where each operation on listings runs: load and lock what it needs,
// ask the rules (rules/) what the change makes of it, write what they
// decided. Each function works inside one open transaction, so that a
// batch or an import can run many of them in one; the Store members of
// store.h run each in a transaction of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "records/records.h"
#include "rules/lifecycle.h"
#include "store/store.h"

namespace pw::operations {

// The listing, locked; 404 for an unknown id.
Listing existing_listing(StoreTransaction& tx, std::int64_t id);

Listing create_listing(StoreTransaction& tx, const NewListing& listing, Millis now);
Listing edit_listing(StoreTransaction& tx, std::int64_t id, const ListingChanges& changes, Millis now);
// Answers the listing as it was.
Listing delete_listing(StoreTransaction& tx, std::int64_t id, Millis now);
// Publish, end or relist; a sale goes through sell_listing().
Listing apply_action(StoreTransaction& tx, std::int64_t id, ListingAction action, Millis now);
// Who says the listing sold: the seller (only a live listing may sell), or
// its marketplace's order (which stands even when an end sent there arrived
// after the buyer).
enum class SaleSource { Seller, Marketplace };

// The sale, and with inventory sync on the end of the item's other live
// listings (their remote ends, or the seller's tasks, queued), all in the
// caller's transaction.
SaleOutcome sell_listing(StoreTransaction& tx, std::int64_t id, const Sale& sale, Millis now,
                         SaleSource source = SaleSource::Seller);
Listing reprice_listing(StoreTransaction& tx, std::int64_t id, const PriceChange& change, Millis now);
std::vector<Listing> cross_list(StoreTransaction& tx, std::int64_t id, const std::vector<Marketplace>& marketplaces,
                                Millis now);

}  // namespace pw::operations
