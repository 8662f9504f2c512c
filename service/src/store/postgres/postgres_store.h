// The store for several service instances on several machines: one
// PostgreSQL database, reached through a small pool of connections.
//
// Every write is one transaction that first takes a transaction-scoped
// advisory lock. The running totals behind the statistics are a handful of
// rows that nearly every write changes, so writers queue on them anyway;
// taking the lock up front queues them in one order, so that no two ever
// deadlock, and a read-modify-write sees every write committed before it.
// Reads need no lock and run side by side on the other connections.
// Identifiers come from the database (identity columns, the per-day
// reference counter row), never from a counter in one process.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "store/postgres/pg.h"
#include "store/store.h"

namespace pw {

class PostgresStore final : public Store {
 public:
  // `uri`: a libpq connection URI (postgresql://...). Connects once to bring
  // the schema up to date; `connections` is the size of the pool.
  explicit PostgresStore(const std::string& uri, int connections = 4);
  ~PostgresStore() override;

  // "ok" when the running totals equal a recount of the listings; else what
  // differs.
  std::string integrity_check();

  std::vector<Listing> listings(const ListingFilter& filter) override;
  std::optional<Listing> listing(std::int64_t id) override;
  std::optional<Listing> listing_by_reference(const std::string& listing_id) override;
  std::vector<ListingEvent> history(std::int64_t id) override;
  std::optional<PhotoFile> photo(const std::string& id, PhotoSize size) override;

  Settings settings() override;
  FeeRates fee_rates() override;

  std::vector<ListingTemplate> templates(std::optional<Marketplace> marketplace) override;
  std::optional<ListingTemplate> listing_template(std::int64_t id) override;

  OverviewStats overview(Millis now) override;
  std::vector<MarketplaceMetrics> marketplace_metrics() override;
  std::vector<RevenueDay> revenue(int days, Millis now) override;
  bool empty() override;
  std::shared_ptr<const ProfitBook> profit_book() override;

  std::vector<StoredConnection> connections() override;
  std::vector<RemoteOperation> operations(const OperationFilter& filter) override;
  std::array<OperationCounts, code_count<Marketplace>()> operation_counts() override;
  std::vector<Task> open_tasks() override;
  std::vector<Alert> open_alerts() override;
  bool exclusively(const std::string& key, const std::function<void()>& work) override;

 private:
  void write(const std::function<void(StoreTransaction&)>& work) override;
  // The connection of this thread's open transaction on this store, if any.
  pg::Connection* current();
  template <typename Work>
  auto read(Work&& work);
  // Several queries that must agree: one REPEATABLE READ snapshot.
  template <typename Work>
  auto read_snapshot(Work&& work);

  pg::Pool pool_;

  // The last overview read, with the version of the listings and the day it
  // was read at (see overview()).
  struct CachedOverview {
    std::int64_t version;
    Millis today;
    OverviewStats stats;
  };
  std::mutex overview_mutex_;
  std::shared_ptr<const CachedOverview> overview_;
};

}  // namespace pw
