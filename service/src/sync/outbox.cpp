#include "sync/outbox.h"

#include <sodium.h>

#include <charconv>
#include <stdexcept>

namespace pw::sync {

namespace {

// 128 random bits: the operation's idempotency key.
std::string new_idempotency_key() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool connected(StoreTransaction& tx, Marketplace marketplace) {
  if (!has_connector(marketplace)) return false;
  const auto connection = tx.connection(marketplace);
  return connection && connection->status != ConnectionStatus::NotConnected;
}

// True when the marketplace has, or is about to have, this listing: it was
// published there, or a step for it waits in the outbox.
bool known_remotely(const Listing& listing) {
  return listing.external_id.has_value() || listing.sync_state == SyncState::Pending ||
         listing.sync_state == SyncState::Failed;
}

void queue(StoreTransaction& tx, Listing listing, RemoteAction action, Millis now) {
  NewRemoteOperation operation;
  operation.listing = listing.id;
  operation.marketplace = listing.marketplace;
  operation.action = action;
  operation.idempotency_key = new_idempotency_key();
  operation.external_id = listing.external_id;
  operation.created_at = now;
  tx.queue_operation(operation);
  listing.sync_state = SyncState::Pending;
  listing.sync_error.reset();
  tx.save_sync(listing);
}

void add_task(StoreTransaction& tx, const Listing& listing, TaskAction action, Millis now) {
  NewTask task;
  task.listing = listing.id;
  task.marketplace = listing.marketplace;
  task.action = action;
  task.reason = std::string(action == TaskAction::End ? "End this listing on " : "Publish this listing on ") +
                std::string(label(listing.marketplace));
  task.created_at = now;
  tx.add_task(task);
}

}  // namespace

bool has_connector(Marketplace marketplace) { return marketplace == Marketplace::Ebay; }

std::string sku_of(std::int64_t listing) { return "PW-" + std::to_string(listing); }

std::optional<std::int64_t> listing_of_sku(std::string_view sku) {
  if (sku.size() < 4 || sku.substr(0, 3) != "PW-") return std::nullopt;
  std::int64_t id = 0;
  const auto digits = sku.substr(3);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size() || id <= 0) return std::nullopt;
  return id;
}

std::optional<std::string> publish_refusal(StoreTransaction& tx, const Listing& listing) {
  if (listing.marketplace != Marketplace::Ebay || !connected(tx, Marketplace::Ebay)) return std::nullopt;
  if (!listing.category_id) return "Choose an eBay category before publishing";
  if (!listing.photo_urls || listing.photo_urls->empty()) return "Add at least one photo before publishing on eBay";
  return std::nullopt;
}

void after_local_change(StoreTransaction& tx, const Listing& listing, RemoteAction action, Millis now) {
  // Where nothing here reaches, the seller's own publish or end is a record of
  // what they did there, not work left for them.
  if (!connected(tx, listing.marketplace)) return;
  // A listing the marketplace never had needs no price change or end there.
  if (action != RemoteAction::Publish && !known_remotely(listing)) return;
  queue(tx, listing, action, now);
}

void before_deleted(StoreTransaction& tx, const Listing& listing, Millis now) {
  const bool live = listing.status == ListingStatus::Active || listing.status == ListingStatus::Relisted;
  if (live && connected(tx, listing.marketplace) && known_remotely(listing)) {
    queue(tx, listing, RemoteAction::End, now);
  }
}

void after_ended_by_sale(StoreTransaction& tx, const Listing& ended, Millis now) {
  if (connected(tx, ended.marketplace) && known_remotely(ended)) {
    queue(tx, ended, RemoteAction::End, now);
    return;
  }
  // Nothing here can reach that listing (a marketplace worked by hand, or
  // one the seller listed there by hand): the seller must, before a second
  // buyer does.
  add_task(tx, ended, TaskAction::End, now);
}

}  // namespace pw::sync
