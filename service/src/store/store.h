// What the service needs from its storage. SQLite answers it today; a
// PostgreSQL store for several machines would implement the same interface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"

namespace pw {

struct ListingFilter {
  std::optional<Marketplace> marketplace;
  std::optional<ListingStatus> status;
  std::optional<std::string> pwid;
  std::optional<std::int64_t> limit;
};

// Life-cycle actions; which statuses each may start from lives in lifecycle.h.
enum class ListingAction { Publish, End, Relist, MarkSold };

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

// A sale, and the other listings of the item that it ended (inventory sync).
struct SaleOutcome {
  Listing listing;
  std::vector<std::int64_t> ended_listing_ids;  // in id order
};

struct RevenueDay {
  Millis day = 0;  // the first millisecond of the UTC day
  double revenue = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Listings, newest first.
  virtual std::vector<Listing> listings(const ListingFilter& filter) = 0;
  virtual std::optional<Listing> listing(std::int64_t id) = 0;
  virtual std::optional<Listing> listing_by_reference(const std::string& listing_id) = 0;
  virtual Listing create_listing(const NewListing& listing, Millis now) = 0;
  // The methods below throw a RequestError: 404 for an unknown id, 409 for a
  // change that the listing's status does not allow. Each change writes its
  // history entries in the same transaction.
  virtual Listing update_listing(std::int64_t id, const ListingChanges& changes, Millis now) = 0;
  virtual Listing delete_listing(std::int64_t id) = 0;
  // MarkSold goes the way of mark_sold(), inventory sync included.
  virtual Listing apply(std::int64_t id, ListingAction action, Millis now,
                        const std::optional<Sale>& sale = std::nullopt) = 0;
  virtual SaleOutcome mark_sold(std::int64_t id, const Sale& sale, Millis now) = 0;
  virtual Listing change_price(std::int64_t id, const PriceChange& change, Millis now) = 0;
  // New drafts of the listing's item on each marketplace, in the given order;
  // 400 or 409 (see check_cross_list) and nothing created when one is refused.
  virtual std::vector<Listing> cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces,
                                          Millis now) = 0;
  // Oldest first; 404 for an unknown id.
  virtual std::vector<ListingEvent> history(std::int64_t id) = 0;

  virtual Settings settings() = 0;
  virtual Settings save_settings(const Settings& settings) = 0;

  // Templates, oldest first.
  virtual std::vector<ListingTemplate> templates(std::optional<Marketplace> marketplace) = 0;
  virtual std::optional<ListingTemplate> listing_template(std::int64_t id) = 0;
  virtual ListingTemplate create_template(const NewTemplate& t, Millis now) = 0;
  virtual ListingTemplate update_template(std::int64_t id, const TemplateChanges& changes, Millis now) = 0;
  virtual ListingTemplate delete_template(std::int64_t id) = 0;
  virtual ListingTemplate toggle_template(std::int64_t id, Millis now) = 0;

  // Statistics. "Today" is the UTC day that holds `now`.
  virtual OverviewStats overview(Millis now) = 0;
  // One entry per marketplace that has listings, in enumeration order.
  virtual std::vector<MarketplaceMetrics> marketplace_metrics() = 0;
  // One entry per UTC day from `days` - 1 days before today up to today.
  virtual std::vector<RevenueDay> revenue(int days, Millis now) = 0;

  // True when the store holds no listings and no templates (the demo seed
  // fills only an empty store).
  virtual bool empty() = 0;

  // Runs `work`, which calls this store's methods, as one transaction: all
  // of it is stored or none of it. Reads inside it see its own writes.
  virtual void in_one_transaction(const std::function<void()>& work) = 0;
  // Inside in_one_transaction: runs `work` so that, when it throws, what it
  // wrote is undone and the transaction goes on without it (a batch applies
  // each item on its own). Outside one, `work` gets a transaction of its own.
  virtual void in_savepoint(const std::function<void()>& work) = 0;
};

}  // namespace pw
