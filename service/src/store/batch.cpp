#include "store/batch.h"

#include "records/errors.h"
#include "rules/lifecycle.h"

namespace pw {

namespace {

Listing apply_one(Store& store, const ListingBatch& batch, std::int64_t id, Millis now) {
  if (const auto action = life_cycle_action(batch.action)) return store.apply(id, *action, now);
  if (batch.action == BatchAction::Delete) return store.delete_listing(id);
  double price = 0;
  if (batch.price) {
    price = *batch.price;
  } else {
    // Each listing's own price moved by the percentage.
    const auto current = store.listing(id);
    if (!current) throw not_found("Listing not found");
    price = batch_price(batch, *current);
  }
  return store.change_price(id, PriceChange{price, std::string(kBatchPriceReason)}, now);
}

}  // namespace

std::vector<BatchItemResult> apply_batch(Store& store, const ListingBatch& batch, Millis now) {
  std::vector<BatchItemResult> results;
  results.reserve(batch.ids.size());
  store.in_one_transaction([&] {
    for (const std::int64_t id : batch.ids) {
      BatchItemResult result;
      result.id = id;
      try {
        store.in_savepoint([&] { result.listing = apply_one(store, batch, id, now); });
      } catch (const RequestError& e) {
        result.status = e.status();
        result.message = e.what();
        result.listing.reset();
      }
      results.push_back(std::move(result));
    }
  });
  return results;
}

std::vector<Listing> import_listings(Store& store, const std::vector<NewListing>& listings, Millis now) {
  std::vector<Listing> created;
  created.reserve(listings.size());
  store.in_one_transaction([&] {
    for (const auto& listing : listings) created.push_back(store.create_listing(listing, now));
  });
  return created;
}

}  // namespace pw
