// The embedded store: one SQLite database in WAL mode. Writes go through a
// single connection, one transaction at a time; reads use a small pool of
// read-only connections, so that the statistics never wait for a write.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

  // The demo seed writes hundreds of thousands of rows with a single commit.
  void in_one_transaction(const std::function<void()>& work) override;
  void in_savepoint(const std::function<void()>& work) override;

  // PRAGMA integrity_check: "ok" when the database is sound.
  std::string integrity_check();

  std::vector<Listing> listings(const ListingFilter& filter) override;
  std::optional<Listing> listing(std::int64_t id) override;
  std::optional<Listing> listing_by_reference(const std::string& listing_id) override;
  Listing create_listing(const NewListing& listing, Millis now) override;
  Listing update_listing(std::int64_t id, const ListingChanges& changes, Millis now) override;
  Listing delete_listing(std::int64_t id) override;
  Listing apply(std::int64_t id, ListingAction action, Millis now,
                const std::optional<Sale>& sale = std::nullopt) override;
  SaleOutcome mark_sold(std::int64_t id, const Sale& sale, Millis now) override;
  Listing change_price(std::int64_t id, const PriceChange& change, Millis now) override;
  std::vector<Listing> cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces, Millis now) override;
  std::vector<ListingEvent> history(std::int64_t id) override;

  Settings settings() override;
  Settings save_settings(const Settings& settings) override;

  std::vector<ListingTemplate> templates(std::optional<Marketplace> marketplace) override;
  std::optional<ListingTemplate> listing_template(std::int64_t id) override;
  ListingTemplate create_template(const NewTemplate& t, Millis now) override;
  ListingTemplate update_template(std::int64_t id, const TemplateChanges& changes, Millis now) override;
  ListingTemplate delete_template(std::int64_t id) override;
  ListingTemplate toggle_template(std::int64_t id, Millis now) override;

  OverviewStats overview(Millis now) override;
  std::vector<MarketplaceMetrics> marketplace_metrics() override;
  std::vector<RevenueDay> revenue(int days, Millis now) override;
  bool empty() override;

 private:
  template <typename Work>
  auto read(Work&& work);
  template <typename Work>
  auto write(Work&& work);

  std::unique_ptr<sqlite::Connection> writer_;
  std::recursive_mutex writer_mutex_;
  int batch_depth_ = 0;  // guarded by writer_mutex_
  // The thread inside in_one_transaction: its reads go to the writer, so
  // that they see the transaction's own changes.
  std::atomic<std::thread::id> batch_thread_{};

  std::vector<std::unique_ptr<sqlite::Connection>> idle_readers_;
  std::mutex readers_mutex_;
  std::condition_variable reader_returned_;
  bool has_readers_ = false;
};

}  // namespace pw
