// One action on many listings, and many new listings at once. Each item of
// a batch goes through the same operation as a single request, so a batch
// decides nothing that the one-listing operations would decide otherwise.
#include "operations/listing_operations.h"
#include "records/errors.h"

namespace pw {

namespace {

Listing apply_one(StoreTransaction& tx, const ListingBatch& batch, std::int64_t id, Millis now) {
  if (const auto action = life_cycle_action(batch.action)) return operations::apply_action(tx, id, *action, now);
  if (batch.action == BatchAction::Delete) return operations::delete_listing(tx, id, now);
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

namespace {

// Thrown out of an import's transaction, so that it stores nothing.
struct RefusedRows {
  std::vector<ImportRowError> rows;
};

// The stored listing an import row names, if any.
std::optional<Listing> named_listing(StoreTransaction& tx, const ImportRow& row) {
  if (row.id) {
    if (auto found = tx.listing(*row.id)) return found;
  }
  if (row.listing_id) return tx.listing_by_reference(*row.listing_id);
  return std::nullopt;
}

}  // namespace

ImportOutcome Store::import_listings(const std::vector<ImportRow>& rows, Millis now) {
  try {
    return transaction([&](StoreTransaction& tx) {
      ImportOutcome outcome;
      outcome.listings.reserve(rows.size());
      std::vector<ImportRowError> refused;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const ImportRow& row = rows[i];
        try {
          tx.in_savepoint([&] {
            const std::optional<Listing> stored = named_listing(tx, row);
            if (!stored) {
              outcome.listings.push_back(operations::create_listing(tx, row.listing, now));
              ++outcome.created;
              return;
            }
            const ListingWrite edit = edit_listing(*stored, row.changes, now);
            if (!edit.event.detail) {
              outcome.listings.push_back(*stored);  // the row as the store holds it
              return;
            }
            outcome.listings.push_back(tx.save(edit));
            ++outcome.updated;
          });
        } catch (const RequestError& e) {
          refused.push_back({i, e.what()});
        }
      }
      if (!refused.empty()) throw RefusedRows{std::move(refused)};
      return outcome;
    });
  } catch (RefusedRows& refused) {
    ImportOutcome outcome;
    outcome.bad_rows = std::move(refused.rows);
    return outcome;
  }
}

}  // namespace pw
