// What the service needs from its storage, and nothing more: reads, and
// transactions in which a listing (or all the listings of an item) is
// loaded and locked, and what the rules decided is written back. SQLite
// and PostgreSQL each implement that; neither knows what a sale or a
// cross-listing is.
//
// The operations a caller asks for (sell, publish, reprice, edit,
// cross-list, batch, import, templates, settings) are members of Store so
// that whoever holds a store can ask for them, but they are written once,
// in operations/, over the virtual part below: a third store adds no copy
// of an operation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/pallets.h"
#include "records/photos.h"
#include "records/records.h"
#include "rules/lifecycle.h"
#include "rules/profit.h"
#include "sync/sync_records.h"

namespace pw {

struct ListingFilter {
  std::optional<Marketplace> marketplace;
  std::optional<ListingStatus> status;
  std::optional<std::string> pwid;
  std::optional<std::int64_t> limit;
};

struct SaleSummary {
  std::int64_t id = 0;
  std::string listing_id;
  std::string title;
  Marketplace marketplace = Marketplace::Ebay;
  double sold_price = 0;
  std::optional<std::string> sold_to;
  Millis sold_at = 0;
};

struct OverviewStats {
  std::int64_t listings_created_today = 0;
  std::int64_t listings_published_today = 0;
  std::int64_t sold_today = 0;
  double revenue_today = 0;
  std::int64_t total_listings = 0;
  std::int64_t total_active = 0;
  std::int64_t total_sold = 0;
  double total_revenue = 0;
  std::array<std::int64_t, code_count<ListingStatus>()> by_status{};
  std::array<std::int64_t, code_count<Marketplace>()> by_marketplace{};
  std::array<std::int64_t, code_count<ItemCondition>()> by_condition{};
  double average_price = 0;
  double average_days_to_sell = 0;
  std::vector<Listing> recent_listings;
  std::vector<SaleSummary> recent_sales;
};

struct MarketplaceMetrics {
  Marketplace marketplace = Marketplace::Ebay;
  std::int64_t listings = 0;
  std::int64_t active_listings = 0;
  std::int64_t total_sold = 0;
  double total_revenue = 0;
  double average_price = 0;
  double average_days_to_sell = 0;
  // Listings that were ever published (the base of the sell-through rate).
  std::int64_t published = 0;
};

struct RevenueDay {
  Millis day = 0;  // the first millisecond of the UTC day
  double revenue = 0;
};

// What an import did: every row's listing in row order, how many were
// created and how many changed; or, when any row was refused, the refused
// rows, and nothing was stored.
struct ImportOutcome {
  std::vector<Listing> listings;
  std::size_t created = 0;
  std::size_t updated = 0;
  std::vector<ImportRowError> bad_rows;
};

struct BatchItemResult {
  std::int64_t id = 0;
  int status = 200;                    // 200, 404 or 409
  std::optional<std::string> message;  // why the item was refused
  std::optional<Listing> listing;      // the listing after the action (for delete: as it was)
};

// One open transaction: what an operation may load, lock and write. Rows
// loaded here stay locked until the transaction ends, so of two sales of
// one item (even through two service instances) the second sees the first.
class StoreTransaction {
 public:
  virtual ~StoreTransaction() = default;

  // The listing, its row locked; nullopt for an unknown id.
  virtual std::optional<Listing> listing(std::int64_t id) = 0;
  // The listing with that reference, its row locked; nullopt when none.
  virtual std::optional<Listing> listing_by_reference(const std::string& listing_id) = 0;
  // Every listing of the item, in id order, each row locked.
  virtual std::vector<Listing> item(const std::string& pwid) = 0;
  // A new draft with `created` as its first history entry (a new id and
  // listing reference); answers it as stored.
  virtual Listing insert(const NewListing& listing, const ListingEvent& created) = 0;
  // What a rule decided (see ListingWrite); answers the listing as stored.
  virtual Listing save(const ListingWrite& write) = 0;
  virtual void record(std::int64_t listing, const ListingEvent& event) = 0;
  // The listing and its history.
  virtual void remove(std::int64_t listing) = 0;

  virtual Settings settings() = 0;
  virtual void save_settings(const Settings& settings) = 0;
  virtual FeeRates fee_rates() = 0;
  virtual void save_fee_rates(const FeeRates& rates) = 0;

  // The template, its row locked; nullopt for an unknown id.
  virtual std::optional<ListingTemplate> listing_template(std::int64_t id) = 0;
  virtual ListingTemplate insert_template(const NewTemplate& t, Millis now) = 0;
  virtual void save_template(const ListingTemplate& t) = 0;
  virtual void remove_template(std::int64_t id) = 0;

  // False when a photo with that id is stored already.
  virtual bool insert_photo(const NewPhoto& photo, Millis now) = 0;
  virtual std::optional<PhotoInfo> photo_info(const std::string& id) = 0;
  virtual void remove_photo(const std::string& id) = 0;
  // Every stored photo's id, and what the listings' photoUrls hold (the
  // entries of those that name any stored photo).
  virtual std::vector<std::string> photo_ids() = 0;
  virtual std::vector<std::vector<std::string>> photo_lists() = 0;
  // The photos named at `now`; and those removed that nothing has named
  // since `cutoff` (last named, or uploaded, before it). Answers how many.
  virtual void photos_named(const std::vector<std::string>& ids, Millis now) = 0;
  virtual std::size_t remove_photos_unnamed_since(Millis cutoff) = 0;

  // Runs `work` so that, when it throws, what it wrote is undone and the
  // transaction goes on without it (a batch applies each item on its own).
  virtual void in_savepoint(const std::function<void()>& work) = 0;

  // The pallet record, its row locked; nullopt when none is recorded.
  virtual std::optional<PalletRecord> pallet(const std::string& code) = 0;
  // Inserts or replaces the record with its code.
  virtual void save_pallet(const PalletRecord& pallet) = 0;
  virtual void remove_pallet(const std::string& code) = 0;

  // Marketplace connections and their work (sync/).
  // The connection, its row locked; nullopt when the marketplace has none.
  virtual std::optional<StoredConnection> connection(Marketplace marketplace) = 0;
  virtual void save_connection(const StoredConnection& connection) = 0;
  virtual void remove_connection(Marketplace marketplace) = 0;
  // The listing's external id, sync state and error, and its external URL,
  // without a history entry (a step queued, or done with its own entry).
  virtual void save_sync(const Listing& listing) = 0;
  virtual RemoteOperation queue_operation(const NewRemoteOperation& operation) = 0;
  // The operation, its row locked; nullopt for an unknown id.
  virtual std::optional<RemoteOperation> operation(std::int64_t id) = 0;
  // Writes state, attempts, next attempt, error and done time, and ends
  // the operation's claim.
  virtual void save_operation(const RemoteOperation& operation) = 0;
  // Up to `limit` PENDING operations due at `now`, each the oldest unfinished
  // one of its listing on its marketplace and claimed by no one, now
  // claimed until `claimed_until` (a worker that dies lets its claims lapse).
  // On PostgreSQL rows another instance is claiming are skipped, not waited for.
  virtual std::vector<RemoteOperation> claim_operations(Millis now, Millis claimed_until, int limit) = 0;
  virtual Task add_task(const NewTask& task) = 0;
  virtual std::optional<Task> task(std::int64_t id) = 0;
  virtual void save_task(const Task& task) = 0;
  virtual Alert add_alert(const NewAlert& alert) = 0;
  virtual std::optional<Alert> alert(std::int64_t id) = 0;
  virtual void save_alert(const Alert& alert) = 0;
  // Notes that a poll applied the order; false when it was noted before.
  virtual bool note_order(Marketplace marketplace, const std::string& order_id, std::optional<std::int64_t> listing,
                          Millis now) = 0;
  // The order a poll sold the listing by, if it was one.
  virtual std::optional<std::string> order_of(std::int64_t listing) = 0;
};

// An upload: the photo as stored, and whether this upload stored it (the
// same image again is the photo stored before).
struct PhotoUpload {
  PhotoInfo photo;
  bool created = false;
};

class Store {
 public:
  virtual ~Store() = default;

  // Operations (operations/). Each runs in one transaction, or joins the
  // one open on this thread (in_one_transaction). Those on one listing
  // throw a RequestError: 404 for an unknown id, 409 for a change that the
  // listing's status does not allow; each writes its history entries.
  Listing create_listing(const NewListing& listing, Millis now);
  Listing update_listing(std::int64_t id, const ListingChanges& changes, Millis now);
  // A live listing on a connected marketplace is ended there too.
  Listing delete_listing(std::int64_t id, Millis now);
  // MarkSold goes the way of mark_sold(), inventory sync included.
  Listing apply(std::int64_t id, ListingAction action, Millis now, const std::optional<Sale>& sale = std::nullopt);
  SaleOutcome mark_sold(std::int64_t id, const Sale& sale, Millis now);
  Listing change_price(std::int64_t id, const PriceChange& change, Millis now);
  // New drafts of the listing's item on each marketplace, in the given order;
  // 400 or 409 (see check_cross_list) and nothing created when one is refused.
  std::vector<Listing> cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces, Millis now);
  // Applies the action to each listing on its own, in the order of the ids,
  // within one transaction: a refused item changes nothing and does not stop
  // the others. Answers one result per id, in the same order.
  std::vector<BatchItemResult> apply_batch(const ListingBatch& batch, Millis now);
  // Every row, in order, or none: a row that names a stored listing (by id,
  // else by reference) updates the members that differ, as an edit would,
  // and one that changes nothing writes nothing; any other row creates a
  // listing with its CREATED history entry. A row refused by the rules of an
  // edit (a sold listing's price) is named with every other refused row, and
  // nothing is stored.
  ImportOutcome import_listings(const std::vector<ImportRow>& rows, Millis now);

  Settings save_settings(const Settings& settings);
  FeeRates save_fee_rates(const FeeRates& rates);
  // A sold listing's date, buyer, fees and shipping recorded afterwards.
  Listing record_sale(std::int64_t id, const SaleChanges& changes, Millis now);

  // Photos (operations/photo_operations.cpp). The upload is decoded and
  // resized before its transaction, which only stores it.
  PhotoUpload upload_photo(std::string_view bytes, std::string_view content_type, Millis now);
  // 404 for an unknown photo, 409 while a listing names it.
  void delete_photo(const std::string& id);
  // Removes the photos nothing has named for a day; answers how many.
  std::size_t sweep_photos(Millis now);

  // Pallets (operations/pallet_operations.cpp): 409 for a code recorded
  // already, 404 for one that is not.
  PalletRecord create_pallet(const PalletRecord& pallet, Millis now);
  PalletRecord update_pallet(const std::string& code, const PalletChanges& changes, Millis now);
  PalletRecord delete_pallet(const std::string& code);

  ListingTemplate create_template(const NewTemplate& t, Millis now);
  ListingTemplate update_template(std::int64_t id, const TemplateChanges& changes, Millis now);
  ListingTemplate delete_template(std::int64_t id);
  ListingTemplate toggle_template(std::int64_t id, Millis now);

  // Runs `work`, which calls this store's operations, as one transaction:
  // all of it is stored or none of it. Reads inside it see its own writes.
  void in_one_transaction(const std::function<void()>& work);
  // Inside in_one_transaction: runs `work` so that, when it throws, what it
  // wrote is undone and the transaction goes on without it. Outside one,
  // `work` gets a transaction of its own.
  void in_savepoint(const std::function<void()>& work);

  // Runs work(transaction) in one transaction and answers what it answers.
  template <typename Work>
  auto transaction(Work&& work) {
    using Result = decltype(work(std::declval<StoreTransaction&>()));
    if constexpr (std::is_void_v<Result>) {
      write([&](StoreTransaction& tx) { work(tx); });
    } else {
      std::optional<Result> result;
      write([&](StoreTransaction& tx) { result.emplace(work(tx)); });
      return std::move(*result);
    }
  }

  // Reads.
  // Listings, newest first.
  virtual std::vector<Listing> listings(const ListingFilter& filter) = 0;
  virtual std::optional<Listing> listing(std::int64_t id) = 0;
  virtual std::optional<Listing> listing_by_reference(const std::string& listing_id) = 0;
  // Oldest first; 404 for an unknown id.
  virtual std::vector<ListingEvent> history(std::int64_t id) = 0;
  virtual Settings settings() = 0;
  virtual FeeRates fee_rates() = 0;
  // Templates, oldest first.
  virtual std::vector<ListingTemplate> templates(std::optional<Marketplace> marketplace) = 0;
  virtual std::optional<ListingTemplate> listing_template(std::int64_t id) = 0;
  virtual std::optional<PhotoFile> photo(const std::string& id, PhotoSize size) = 0;

  // Statistics. "Today" is the UTC day that holds `now`.
  virtual OverviewStats overview(Millis now) = 0;
  // One entry per marketplace that has listings, in enumeration order.
  virtual std::vector<MarketplaceMetrics> marketplace_metrics() = 0;
  // One entry per UTC day from `days` - 1 days before today up to today.
  virtual std::vector<RevenueDay> revenue(int days, Millis now) = 0;

  // True when the store holds no listings and no templates (the demo seed
  // fills only an empty store).
  virtual bool empty() = 0;

  // What every item, pallet and sale earned (rules/profit.h), from one
  // consistent reading of the listings and the pallet records.
  virtual std::shared_ptr<const ProfitBook> profit_book() = 0;

  // Marketplace connections and their work, as the screens read them.
  virtual std::vector<StoredConnection> connections() = 0;
  // Newest first.
  virtual std::vector<RemoteOperation> operations(const OperationFilter& filter) = 0;
  virtual std::array<OperationCounts, code_count<Marketplace>()> operation_counts() = 0;
  // Open tasks, oldest first; undismissed alerts, newest first.
  virtual std::vector<Task> open_tasks() = 0;
  virtual std::vector<Alert> open_alerts() = 0;
  // Runs `work` unless another instance of the service is running work
  // under the same key (a poller per connection): answers whether it ran.
  // `work` runs outside any transaction and may open its own.
  virtual bool exclusively(const std::string& key, const std::function<void()>& work) = 0;

 protected:
  // Runs work(transaction) as one transaction, committed when it returns
  // and rolled back when it throws; joins the transaction already open on
  // this thread, if any. A store may run `work` again after a failure that
  // its database asks to retry, so work keeps its results inside.
  virtual void write(const std::function<void(StoreTransaction&)>& work) = 0;
};

}  // namespace pw
