#include "operations/listing_operations.h"

#include <stdexcept>

#include "records/errors.h"
#include "sync/outbox.h"

namespace pw {

namespace operations {

Listing existing_listing(StoreTransaction& tx, std::int64_t id) {
  auto found = tx.listing(id);
  if (!found) throw not_found("Listing not found");
  return *found;
}

namespace {

bool live(const Listing& listing) {
  return listing.status == ListingStatus::Active || listing.status == ListingStatus::Relisted;
}

}  // namespace

Listing create_listing(StoreTransaction& tx, const NewListing& listing, Millis now) {
  return tx.insert(listing, {now, ListingEventKind::Created, std::nullopt});
}

Listing edit_listing(StoreTransaction& tx, std::int64_t id, const ListingChanges& changes, Millis now) {
  const Listing before = existing_listing(tx, id);
  const Listing saved = tx.save(pw::edit_listing(before, changes, now));
  // A price edited in the form reaches the marketplace as a price change does.
  if (live(saved) && saved.price != before.price) {
    sync::after_local_change(tx, saved, RemoteAction::Revise, now);
    return existing_listing(tx, id);
  }
  return saved;
}

Listing delete_listing(StoreTransaction& tx, std::int64_t id, Millis now) {
  Listing listing = existing_listing(tx, id);
  sync::before_deleted(tx, listing, now);
  tx.remove(id);
  return listing;
}

namespace {

std::optional<RemoteAction> remote_step_of(ListingAction action) {
  switch (action) {
    case ListingAction::Publish:
    case ListingAction::Relist:
      return RemoteAction::Publish;
    case ListingAction::End:
      return RemoteAction::End;
    case ListingAction::MarkSold:
      return std::nullopt;  // the sale took place on the marketplace, or by hand
  }
  return std::nullopt;
}

}  // namespace

Listing apply_action(StoreTransaction& tx, std::int64_t id, ListingAction action, Millis now) {
  const Listing listing = existing_listing(tx, id);
  ListingWrite write = pw::apply_action(listing, action, now);
  if (write.publishes) {
    check_item_unsold(listing, tx.item(listing.pwid), tx.settings());
    if (auto refusal = sync::publish_refusal(tx, listing)) throw conflict(*refusal);
  }
  const Listing saved = tx.save(write);
  if (const auto step = remote_step_of(action)) sync::after_local_change(tx, saved, *step, now);
  return operations::existing_listing(tx, id);
}

SaleOutcome sell_listing(StoreTransaction& tx, std::int64_t id, const Sale& sale, Millis now, SaleSource source) {
  Listing listing = existing_listing(tx, id);
  if (source == SaleSource::Marketplace && !live(listing)) listing.status = ListingStatus::Active;
  // The whole item is locked before the status is looked at, so that of two
  // sales racing for one item the second sees the first's result.
  const std::vector<Listing> item = tx.item(listing.pwid);
  const ListingWrite sold =
      pw::sell_listing(listing, sale, now, tx.fee_rates()[static_cast<std::size_t>(listing.marketplace)]);
  SaleOutcome outcome;
  outcome.listing = tx.save(sold);
  for (const ListingWrite& ended : siblings_ended_by_sale(sold.listing, item, tx.settings(), now)) {
    sync::after_ended_by_sale(tx, tx.save(ended), now);
    outcome.ended_listing_ids.push_back(ended.listing.id);
  }
  return outcome;
}

Listing reprice_listing(StoreTransaction& tx, std::int64_t id, const PriceChange& change, Millis now) {
  const Listing before = existing_listing(tx, id);
  const Listing saved = tx.save(pw::reprice_listing(before, change, now));
  if (live(saved) && saved.price != before.price) {
    sync::after_local_change(tx, saved, RemoteAction::Revise, now);
    return existing_listing(tx, id);
  }
  return saved;
}

std::vector<Listing> cross_list(StoreTransaction& tx, std::int64_t id, const std::vector<Marketplace>& marketplaces,
                                Millis now) {
  const Listing source = existing_listing(tx, id);
  const CrossListing plan = cross_list_listing(source, marketplaces, tx.item(source.pwid), now);
  std::vector<Listing> copies;
  for (const NewListing& copy : plan.copies) copies.push_back(tx.insert(copy, plan.copy_event));
  tx.record(id, plan.source_event);
  return copies;
}

}  // namespace operations

Listing Store::create_listing(const NewListing& listing, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::create_listing(tx, listing, now); });
}

Listing Store::update_listing(std::int64_t id, const ListingChanges& changes, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::edit_listing(tx, id, changes, now); });
}

Listing Store::delete_listing(std::int64_t id, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::delete_listing(tx, id, now); });
}

Listing Store::apply(std::int64_t id, ListingAction action, Millis now, const std::optional<Sale>& sale) {
  if (action == ListingAction::MarkSold) {
    if (!sale) throw std::logic_error("marking a listing sold needs the sale");
    return mark_sold(id, *sale, now).listing;
  }
  return transaction([&](StoreTransaction& tx) { return operations::apply_action(tx, id, action, now); });
}

SaleOutcome Store::mark_sold(std::int64_t id, const Sale& sale, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::sell_listing(tx, id, sale, now); });
}

Listing Store::change_price(std::int64_t id, const PriceChange& change, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::reprice_listing(tx, id, change, now); });
}

std::vector<Listing> Store::cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces, Millis now) {
  return transaction([&](StoreTransaction& tx) { return operations::cross_list(tx, id, marketplaces, now); });
}

Listing Store::record_sale(std::int64_t id, const SaleChanges& changes, Millis now) {
  return transaction([&](StoreTransaction& tx) {
    const ListingWrite write = pw::record_sale(operations::existing_listing(tx, id), changes, now);
    // Nothing that differs: nothing to write.
    if (!write.event.detail) return operations::existing_listing(tx, id);
    return tx.save(write);
  });
}

void Store::in_one_transaction(const std::function<void()>& work) {
  write([&](StoreTransaction&) { work(); });
}

void Store::in_savepoint(const std::function<void()>& work) {
  write([&](StoreTransaction& tx) { tx.in_savepoint(work); });
}

}  // namespace pw
