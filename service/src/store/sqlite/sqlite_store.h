// The embedded store: one SQLite database in WAL mode. Writes go through a
// single connection, one transaction at a time; reads use a small pool of
// read-only connections, so that the statistics never wait for a write.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite/sqlite.h"
#include "store/store.h"

namespace pw {

class SqliteStore final : public Store {
 public:
  // `path` may be ":memory:" (a private store that lives as long as this
  // object; reads then share the one connection). `readers` is the number of
  // read connections for a file store.
  explicit SqliteStore(const std::string& path, int readers = 4);
  ~SqliteStore() override;

  // PRAGMA integrity_check: "ok" when the database is sound.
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
  template <typename Work>
  auto read(Work&& work);

  std::unique_ptr<sqlite::Connection> writer_;
  std::recursive_mutex writer_mutex_;
  int batch_depth_ = 0;  // guarded by writer_mutex_
  // The thread inside a transaction: its reads go to the writer, so that
  // they see the transaction's own changes.
  std::atomic<std::thread::id> batch_thread_{};

  // Figures last read, with what they were read for: the version of the
  // listings, the day and the number of days (see kept_or_fresh()).
  template <typename Value>
  struct Kept {
    std::int64_t version = -1;
    Millis today = 0;
    int days = 0;
    std::optional<Value> value;
  };
  template <typename Value, typename Fresh>
  Value kept_or_fresh(Kept<Value>& kept, Millis today, int days, Fresh&& read_fresh);
  std::mutex kept_mutex_;
  Kept<OverviewStats> kept_overview_;                          // guarded by kept_mutex_
  Kept<std::vector<MarketplaceMetrics>> kept_marketplaces_;  // guarded by kept_mutex_
  Kept<std::vector<RevenueDay>> kept_revenue_;               // guarded by kept_mutex_
  Kept<std::shared_ptr<const ProfitBook>> kept_profit_;                             // guarded by kept_mutex_

  std::vector<std::unique_ptr<sqlite::Connection>> idle_readers_;
  std::mutex readers_mutex_;
  std::mutex exclusive_mutex_;
  std::set<std::string> exclusive_keys_;  // guarded by exclusive_mutex_
  std::condition_variable reader_returned_;
  bool has_readers_ = false;
};

}  // namespace pw
