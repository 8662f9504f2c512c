// One action on many listings, and many new listings at once, on any Store.
// The rules come from lifecycle.h and the single operations, so a batch
// decides nothing that the one-listing operations would decide otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"
#include "store/store.h"

namespace pw {

struct BatchItemResult {
  std::int64_t id = 0;
  int status = 200;                    // 200, 404 or 409
  std::optional<std::string> message;  // why the item was refused
  std::optional<Listing> listing;      // the listing after the action (for delete: as it was)
};

// Applies the action to each listing on its own, in the order of the ids,
// within one transaction: a refused item changes nothing and does not stop
// the others. Answers one result per id, in the same order.
std::vector<BatchItemResult> apply_batch(Store& store, const ListingBatch& batch, Millis now);

// Creates every listing, in order, or none (the caller has checked every
// row already). Each gets its CREATED history entry.
std::vector<Listing> import_listings(Store& store, const std::vector<NewListing>& listings, Millis now);

}  // namespace pw
