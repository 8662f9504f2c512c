// One action on many listings, and many new listings at once. Each item of
// a batch goes through the same operation as a single request, so a batch
// decides nothing that the one-listing operations would decide otherwise.
#include "operations/listing_operations.h"
#include "records/errors.h"

namespace pw {

namespace {

Listing apply_one(StoreTransaction& tx, const ListingBatch& batch, std::int64_t id, Millis now) {
  if (const auto action = life_cycle_action(batch.action)) return operations::apply_action(tx, id, *action, now);
  if (batch.action == BatchAction::Delete) return operations::delete_listing(tx, id);
  // A percentage moves each listing's own price.
  const double price = batch.price ? *batch.price : batch_price(batch, operations::existing_listing(tx, id));
  return operations::reprice_listing(tx, id, PriceChange{price, std::string(kBatchPriceReason)}, now);
}

}  // namespace

std::vector<BatchItemResult> Store::apply_batch(const ListingBatch& batch, Millis now) {
  return transaction([&](StoreTransaction& tx) {
    std::vector<BatchItemResult> results;
    results.reserve(batch.ids.size());
    for (const std::int64_t id : batch.ids) {
      BatchItemResult result;
      result.id = id;
      if (id == 0) {
        result.status = 404;
        result.message = "Listing not found";
        results.push_back(std::move(result));
        continue;
      }
      try {
        tx.in_savepoint([&] { result.listing = apply_one(tx, batch, id, now); });
      } catch (const RequestError& e) {
        result.status = e.status();
        result.message = e.what();
        result.listing.reset();
      }
      results.push_back(std::move(result));
    }
    return results;
  });
}

std::vector<Listing> Store::import_listings(const std::vector<NewListing>& listings, Millis now) {
  return transaction([&](StoreTransaction& tx) {
    std::vector<Listing> created;
    created.reserve(listings.size());
    for (const auto& listing : listings) created.push_back(operations::create_listing(tx, listing, now));
    return created;
  });
}

}  // namespace pw
