#include "store/sqlite/sqlite_store.h"

#include <sqlite3.h>

#include <array>
#include <stdexcept>

#include "records/errors.h"
#include "rules/lifecycle.h"
#include "store/listing_queries.h"
#include "store/sqlite/migrations.h"
#include "store/sqlite/rows.h"
#include "store/sqlite/statistics.h"
#include "store/sqlite/sync_tables.h"

namespace pw {

namespace {

using sqlite::Connection;
using sqlite::read_listing;
using sqlite::read_template;

// The listing queries for each combination of filters, built once; the
// statement cache is keyed by the text's address, so they must stay put.
const char* listing_query(bool marketplace, bool status, bool pwid) {
  static const std::array<std::string, 8> queries = [] {
    std::array<std::string, 8> built;
    for (int i = 0; i < 8; ++i) {
      std::string sql = select_listings<" WHERE 1">();
      if (i & 1) sql += " AND marketplace = ?1";
      if (i & 2) sql += " AND status = ?2";
      if (i & 4) sql += " AND pwid = ?3";
      sql += " ORDER BY created_at DESC, id DESC LIMIT ?4";
      built[static_cast<std::size_t>(i)] = sql;
    }
    return built;
  }();
  return queries[(marketplace ? 1 : 0) | (status ? 2 : 0) | (pwid ? 4 : 0)].c_str();
}

std::optional<Listing> find_listing(Connection& db, std::int64_t id) {
  auto q = db.prepare(select_listings<" WHERE id = ?1">().c_str());
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_listing(q);
}

Listing stored_listing(Connection& db, std::int64_t id) {
  auto found = find_listing(db, id);
  if (!found) throw std::runtime_error("a listing just written cannot be read back");
  return *found;
}

void record_event(Connection& db, std::int64_t listing, const ListingEvent& event) {
  auto q = db.prepare("INSERT INTO listing_events (listing, at, event, detail) VALUES (?1, ?2, ?3, ?4)");
  q.bind(1, listing).bind(2, event.at).bind(3, code(event.event)).bind(4, event.detail);
  q.run();
}

// Every member a change may touch, ?2 on, the id as ?1; a change that
// publishes also sets the published times (see ListingWrite).
const char* save_listing_sql() {
  static const std::string sql = [] {
    const std::string published = "?" + std::to_string(2 + written_count(WrittenMembers::Changed));
    return "UPDATE listings SET " + written_assignments(WrittenMembers::Changed, '?', 2) +
           ", published_at = coalesce(" + published + ", published_at), first_published_at = "
           "coalesce(first_published_at, " + published + ") WHERE id = ?1";
  }();
  return sql.c_str();
}

const char* insert_listing_sql() {
  static const std::string sql = "INSERT INTO listings (" + written_columns(WrittenMembers::Created) + ") VALUES (" +
                                 written_parameters(WrittenMembers::Created, '?', 1) + ")";
  return sql.c_str();
}

FeeRates load_fee_rates(Connection& db) {
  FeeRates rates{};
  auto q = db.prepare("SELECT marketplace, percent, fixed FROM fee_rates");
  while (q.step()) {
    rates[static_cast<std::size_t>(sqlite::stored_code<Marketplace>(q, 0))] = FeeRate{q.real(1), q.real(2)};
  }
  return rates;
}

std::optional<PhotoInfo> find_photo_info(Connection& db, const std::string& id) {
  auto q = db.prepare("SELECT id, width, height, length(original) FROM photos WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return PhotoInfo{q.text(0), static_cast<int>(q.int64(1)), static_cast<int>(q.int64(2)), q.int64(3)};
}

// The next place among the listings created on `now`'s day, from 1.
std::int64_t next_sequence_of_the_day(Connection& db, Millis now) {
  auto q = db.prepare(
      "INSERT INTO listing_reference_days (day, last_sequence) VALUES (?1, 1) "
      "ON CONFLICT (day) DO UPDATE SET last_sequence = last_sequence + 1 RETURNING last_sequence");
  q.bind(1, compact_day(now));
  if (!q.step()) throw std::runtime_error("no listing reference sequence returned");
  return q.int64(0);
}

Settings load_settings(Connection& db) {
  auto q = db.prepare("SELECT " PW_SETTINGS_COLUMNS " FROM settings WHERE id = 1");
  if (!q.step()) return Settings{};
  return sqlite::read_settings(q);
}

std::optional<ListingTemplate> find_template(Connection& db, std::int64_t id) {
  auto q = db.prepare("SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_template(q);
}

constexpr const char* kPalletColumns =
    "code, name, supplier, purchased_at, total_cost, split, created_at, updated_at";

PalletRecord read_pallet(const sqlite::Statement& q) {
  PalletRecord p;
  p.code = q.text(0);
  p.name = q.optional_text(1);
  p.supplier = q.optional_text(2);
  p.purchased_at = q.optional_int64(3);
  p.total_cost = q.real(4);
  p.split = sqlite::stored_code<CostSplit>(q, 5);
  p.created_at = q.int64(6);
  p.updated_at = q.int64(7);
  return p;
}

std::optional<PalletRecord> find_pallet(Connection& db, const std::string& code) {
  static const std::string sql = std::string("SELECT ") + kPalletColumns + " FROM pallets WHERE code = ?1";
  auto q = db.prepare(sql.c_str());
  q.bind(1, code);
  if (!q.step()) return std::nullopt;
  return read_pallet(q);
}

std::shared_ptr<const ProfitBook> read_profit_book(Connection& db) {
  std::vector<CostRow> rows;
  auto q = db.prepare(
      "SELECT id, pwid, title, internal_pallet_id, marketplace, price, status, sold_price, sold_at, fees, "
      "shipping_cost, cost_of_goods FROM listings");
  while (q.step()) {
    CostRow r;
    r.id = q.int64(0);
    r.pwid = q.text(1);
    r.title = q.text(2);
    r.pallet = q.optional_text(3);
    r.marketplace = sqlite::stored_code<Marketplace>(q, 4);
    r.price = q.real(5);
    r.status = sqlite::stored_code<ListingStatus>(q, 6);
    r.sold_price = q.optional_real(7);
    r.sold_at = q.optional_int64(8);
    r.fees = q.optional_real(9);
    r.shipping_cost = q.optional_real(10);
    r.cost_of_goods = q.optional_real(11);
    rows.push_back(std::move(r));
  }
  std::vector<PalletRecord> pallets;
  static const std::string sql = std::string("SELECT ") + kPalletColumns + " FROM pallets";
  auto p = db.prepare(sql.c_str());
  while (p.step()) pallets.push_back(read_pallet(p));
  return build_profit_book(rows, std::move(pallets));
}

void configure(Connection& db) {
  db.execute("PRAGMA foreign_keys = ON");
  // Wait for another writer (a second process on the same file) instead of
  // failing at once.
  sqlite3_busy_timeout(db.handle(), 5000);
}


// The store's side of one open transaction on the writer connection.
class SqliteTransaction final : public StoreTransaction {
 public:
  explicit SqliteTransaction(Connection& db) : db_(db) {}

  // The writer holds the database's write lock for the whole transaction
  // (BEGIN IMMEDIATE), so what it reads stays as read until it ends.
  std::optional<Listing> listing(std::int64_t id) override { return find_listing(db_, id); }

  std::optional<Listing> listing_by_reference(const std::string& listing_id) override {
    auto q = db_.prepare(select_listings<" WHERE listing_id = ?1">().c_str());
    q.bind(1, listing_id);
    if (!q.step()) return std::nullopt;
    return read_listing(q);
  }

  std::vector<Listing> item(const std::string& pwid) override {
    auto q = db_.prepare(select_listings<" WHERE pwid = ?1 ORDER BY id">().c_str());
    q.bind(1, pwid);
    std::vector<Listing> found;
    while (q.step()) found.push_back(read_listing(q));
    return found;
  }

  Listing insert(const NewListing& n, const ListingEvent& created) override {
    Listing l;
    static_cast<NewListing&>(l) = n;
    l.listing_id = listing_reference(created.at, next_sequence_of_the_day(db_, created.at));
    l.status = ListingStatus::Draft;
    l.created_at = l.updated_at = created.at;
    auto q = db_.prepare(insert_listing_sql());
    sqlite::bind_listing(q, l, 1, WrittenMembers::Created);
    q.run();
    const std::int64_t id = db_.last_insert_rowid();
    record_event(db_, id, created);
    return stored_listing(db_, id);
  }

  Listing save(const ListingWrite& write) override {
    const Listing& l = write.listing;
    if (write.price_change) {
      auto q = db_.prepare(
          "INSERT INTO price_changes (listing, old_price, new_price, reason, changed_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5)");
      q.bind(1, l.id)
          .bind(2, write.price_change->old_price)
          .bind(3, write.price_change->new_price)
          .bind(4, write.price_change->reason)
          .bind(5, write.event.at);
      q.run();
    }
    std::optional<Millis> published;
    if (write.publishes) published = write.event.at;
    auto q = db_.prepare(save_listing_sql());
    q.bind(1, l.id);
    q.bind(sqlite::bind_listing(q, l, 2, WrittenMembers::Changed), published);
    q.run();
    record_event(db_, l.id, write.event);
    return stored_listing(db_, l.id);
  }

  void record(std::int64_t listing, const ListingEvent& event) override { record_event(db_, listing, event); }

  void remove(std::int64_t listing) override {
    auto q = db_.prepare("DELETE FROM listings WHERE id = ?1");
    q.bind(1, listing);
    q.run();
  }

  Settings settings() override { return load_settings(db_); }

  void save_settings(const Settings& s) override {
    auto q = db_.prepare(
        "INSERT INTO settings (id, " PW_SETTINGS_COLUMNS
        ") VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
        "ON CONFLICT (id) DO UPDATE SET new_sale = ?1, price_change = ?2, low_stock = ?3, daily_report = ?4, "
        "weekly_report = ?5, auto_relist = ?6, auto_price_reduction = ?7, cross_post = ?8, inventory_sync = ?9");
    using sqlite::flag;
    q.bind(1, flag(s.notifications.new_sale))
        .bind(2, flag(s.notifications.price_change))
        .bind(3, flag(s.notifications.low_stock))
        .bind(4, flag(s.notifications.daily_report))
        .bind(5, flag(s.notifications.weekly_report))
        .bind(6, flag(s.automation.auto_relist))
        .bind(7, flag(s.automation.auto_price_reduction))
        .bind(8, flag(s.automation.cross_post))
        .bind(9, flag(s.automation.inventory_sync));
    q.run();
  }

  FeeRates fee_rates() override { return load_fee_rates(db_); }

  void save_fee_rates(const FeeRates& rates) override {
    for (std::size_t i = 0; i < rates.size(); ++i) {
      auto q = db_.prepare(
          "INSERT INTO fee_rates (marketplace, percent, fixed) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (marketplace) DO UPDATE SET percent = ?2, fixed = ?3");
      q.bind(1, Codes<Marketplace>::all[i]).bind(2, rates[i].percent).bind(3, rates[i].fixed);
      q.run();
    }
  }

  std::optional<ListingTemplate> listing_template(std::int64_t id) override { return find_template(db_, id); }

  ListingTemplate insert_template(const NewTemplate& t, Millis now) override {
    auto q = db_.prepare(
        "INSERT INTO templates (name, marketplace, title_template, description_template, default_shipping_price, "
        "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)");
    q.bind(sqlite::bind_template(q, t, 1), now);
    q.run();
    auto created = find_template(db_, db_.last_insert_rowid());
    if (!created) throw std::runtime_error("a template just written cannot be read back");
    return *created;
  }

  void save_template(const ListingTemplate& t) override {
    auto q = db_.prepare(
        "UPDATE templates SET name = ?2, marketplace = ?3, title_template = ?4, description_template = ?5, "
        "default_shipping_price = ?6, default_handling_time = ?7, default_format = ?8, default_condition = ?9, "
        "best_offer_enabled = ?10, is_active = ?11, category_name = ?12, updated_at = ?13 WHERE id = ?1");
    q.bind(1, t.id);
    q.bind(sqlite::bind_template(q, t, 2), t.updated_at);
    q.run();
  }

  void remove_template(std::int64_t id) override {
    auto q = db_.prepare("DELETE FROM templates WHERE id = ?1");
    q.bind(1, id);
    q.run();
  }

  bool insert_photo(const NewPhoto& photo, Millis now) override {
    auto q = db_.prepare(
        "INSERT INTO photos (id, original_type, width, height, original, display, thumb, uploaded_at, last_named_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8) ON CONFLICT (id) DO NOTHING");
    q.bind(1, photo.id).bind(2, photo.original_type).bind(3, photo.width).bind(4, photo.height);
    q.bind_blob(5, photo.original).bind_blob(6, photo.display).bind_blob(7, photo.thumb).bind(8, now);
    q.run();
    return sqlite3_changes(db_.handle()) > 0;
  }

  std::optional<PhotoInfo> photo_info(const std::string& id) override { return find_photo_info(db_, id); }

  void remove_photo(const std::string& id) override {
    auto q = db_.prepare("DELETE FROM photos WHERE id = ?1");
    q.bind(1, id);
    q.run();
  }

  std::vector<std::string> photo_ids() override {
    auto q = db_.prepare("SELECT id FROM photos ORDER BY id");
    std::vector<std::string> ids;
    while (q.step()) ids.push_back(q.text(0));
    return ids;
  }

  std::vector<std::vector<std::string>> photo_lists() override {
    auto q = db_.prepare("SELECT photo_urls FROM listings WHERE instr(photo_urls, '\"/photos/') > 0");
    std::vector<std::vector<std::string>> lists;
    while (q.step()) lists.push_back(Json::parse(q.text(0)).get<std::vector<std::string>>());
    return lists;
  }

  void photos_named(const std::vector<std::string>& ids, Millis now) override {
    for (const auto& id : ids) {
      auto q = db_.prepare("UPDATE photos SET last_named_at = ?2 WHERE id = ?1");
      q.bind(1, id).bind(2, now);
      q.run();
    }
  }

  std::size_t remove_photos_unnamed_since(Millis cutoff) override {
    auto q = db_.prepare("DELETE FROM photos WHERE last_named_at < ?1");
    q.bind(1, cutoff);
    q.run();
    return static_cast<std::size_t>(sqlite3_changes(db_.handle()));
  }

  void in_savepoint(const std::function<void()>& work) override {
    sqlite::Savepoint savepoint(db_);
    work();
    savepoint.release();
  }

  std::optional<PalletRecord> pallet(const std::string& code) override { return find_pallet(db_, code); }
  void save_pallet(const PalletRecord& p) override {
    static const std::string sql =
        std::string("INSERT OR REPLACE INTO pallets (") + kPalletColumns + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
    auto q = db_.prepare(sql.c_str());
    q.bind(1, p.code).bind(2, p.name).bind(3, p.supplier).bind(4, p.purchased_at).bind(5, p.total_cost);
    q.bind(6, code(p.split)).bind(7, p.created_at).bind(8, p.updated_at);
    q.run();
  }
  void remove_pallet(const std::string& code) override {
    auto q = db_.prepare("DELETE FROM pallets WHERE code = ?1");
    q.bind(1, code);
    q.run();
  }

  std::optional<StoredConnection> connection(Marketplace m) override { return sqlite::find_connection(db_, m); }
  void save_connection(const StoredConnection& c) override { sqlite::save_connection(db_, c); }
  void remove_connection(Marketplace m) override { sqlite::remove_connection(db_, m); }
  void save_sync(const Listing& l) override { sqlite::save_sync(db_, l); }
  RemoteOperation queue_operation(const NewRemoteOperation& o) override { return sqlite::queue_operation(db_, o); }
  std::optional<RemoteOperation> operation(std::int64_t id) override { return sqlite::find_operation(db_, id); }
  void save_operation(const RemoteOperation& o) override { sqlite::save_operation(db_, o); }
  std::vector<RemoteOperation> claim_operations(Millis now, Millis claimed_until, int limit) override {
    return sqlite::claim_operations(db_, now, claimed_until, limit);
  }
  Task add_task(const NewTask& t) override { return sqlite::add_task(db_, t); }
  std::optional<Task> task(std::int64_t id) override { return sqlite::find_task(db_, id); }
  void save_task(const Task& t) override { sqlite::save_task(db_, t); }
  Alert add_alert(const NewAlert& a) override { return sqlite::add_alert(db_, a); }
  std::optional<Alert> alert(std::int64_t id) override { return sqlite::find_alert(db_, id); }
  void save_alert(const Alert& a) override { sqlite::save_alert(db_, a); }
  bool note_order(Marketplace m, const std::string& order_id, std::optional<std::int64_t> listing,
                  Millis now) override {
    return sqlite::note_order(db_, m, order_id, listing, now);
  }
  std::optional<std::string> order_of(std::int64_t listing) override { return sqlite::order_of(db_, listing); }

 private:
  Connection& db_;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, int readers) {
  writer_ = std::make_unique<Connection>(path);
  configure(*writer_);
  const bool in_memory = path == ":memory:" || path.empty();
  if (!in_memory) {
    auto mode = writer_->prepare("PRAGMA journal_mode = WAL");
    if (!mode.step() || mode.text(0) != "wal") {
      throw std::runtime_error("the store " + path + " cannot use write-ahead logging");
    }
    // An acknowledged write must survive a crash of the process and of the
    // machine: sync the log on every commit.
    writer_->execute("PRAGMA synchronous = FULL");
  }
  // Inside a transaction, a statement that can fail half-way (one with
  // triggers or ON CONFLICT, as every listing write has) keeps a journal of
  // its own; on disk, that was the most of the time of a large transaction
  // such as an import. It holds one statement's pages only.
  writer_->execute("PRAGMA temp_store = MEMORY");
  migrate(*writer_);
  if (!in_memory) {
    for (int i = 0; i < readers; ++i) {
      auto reader = std::make_unique<Connection>(path);
      configure(*reader);
      reader->execute("PRAGMA query_only = ON");
      idle_readers_.push_back(std::move(reader));
    }
    has_readers_ = !idle_readers_.empty();
  }
}

SqliteStore::~SqliteStore() = default;

template <typename Work>
auto SqliteStore::read(Work&& work) {
  if (!has_readers_ || batch_thread_.load() == std::this_thread::get_id()) {
    std::lock_guard lock(writer_mutex_);
    return work(*writer_);
  }
  std::unique_ptr<Connection> reader;
  {
    std::unique_lock lock(readers_mutex_);
    reader_returned_.wait(lock, [&] { return !idle_readers_.empty(); });
    reader = std::move(idle_readers_.back());
    idle_readers_.pop_back();
  }
  struct GiveBack {
    SqliteStore& store;
    std::unique_ptr<Connection>& reader;
    ~GiveBack() {
      {
        std::lock_guard lock(store.readers_mutex_);
        store.idle_readers_.push_back(std::move(reader));
      }
      store.reader_returned_.notify_one();
    }
  } give_back{*this, reader};
  return work(*reader);
}

void SqliteStore::write(const std::function<void(StoreTransaction&)>& work) {
  std::lock_guard lock(writer_mutex_);
  SqliteTransaction tx(*writer_);
  if (batch_depth_ > 0) {
    work(tx);
    return;
  }
  sqlite::Transaction transaction(*writer_);
  struct Inside {
    SqliteStore& store;
    explicit Inside(SqliteStore& s) : store(s) {
      ++store.batch_depth_;
      store.batch_thread_ = std::this_thread::get_id();
    }
    ~Inside() {
      store.batch_thread_ = std::thread::id();
      --store.batch_depth_;
    }
  } inside(*this);
  work(tx);
  transaction.commit();
}

std::string SqliteStore::integrity_check() {
  std::lock_guard lock(writer_mutex_);
  auto q = writer_->prepare("PRAGMA integrity_check");
  std::string result;
  while (q.step()) {
    if (!result.empty()) result += "\n";
    result += q.text(0);
  }
  return result;
}

// Listings

std::vector<Listing> SqliteStore::listings(const ListingFilter& filter) {
  return read([&](Connection& db) {
    auto q =
        db.prepare(listing_query(filter.marketplace.has_value(), filter.status.has_value(), filter.pwid.has_value()));
    if (filter.marketplace) q.bind(1, code(*filter.marketplace));
    if (filter.status) q.bind(2, code(*filter.status));
    if (filter.pwid) q.bind(3, *filter.pwid);
    q.bind(4, filter.limit.value_or(-1));  // a negative LIMIT means none
    std::vector<Listing> found;
    while (q.step()) found.push_back(read_listing(q));
    return found;
  });
}

std::optional<Listing> SqliteStore::listing(std::int64_t id) {
  return read([&](Connection& db) { return find_listing(db, id); });
}

std::optional<Listing> SqliteStore::listing_by_reference(const std::string& listing_id) {
  return read([&](Connection& db) -> std::optional<Listing> {
    auto q = db.prepare(select_listings<" WHERE listing_id = ?1">().c_str());
    q.bind(1, listing_id);
    if (!q.step()) return std::nullopt;
    return read_listing(q);
  });
}

std::optional<PhotoFile> SqliteStore::photo(const std::string& id, PhotoSize size) {
  return read([&](Connection& db) -> std::optional<PhotoFile> {
    const char* sql = size == PhotoSize::Original ? "SELECT original_type, original FROM photos WHERE id = ?1"
                      : size == PhotoSize::Thumb  ? "SELECT 'image/webp', thumb FROM photos WHERE id = ?1"
                                                  : "SELECT 'image/webp', display FROM photos WHERE id = ?1";
    auto q = db.prepare(sql);
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    return PhotoFile{q.text(0), q.blob(1)};
  });
}

std::vector<ListingEvent> SqliteStore::history(std::int64_t id) {
  return read([&](Connection& db) {
    sqlite::ReadSnapshot snapshot(db);
    if (!find_listing(db, id)) throw not_found("Listing not found");
    auto q = db.prepare("SELECT at, event, detail FROM listing_events WHERE listing = ?1 ORDER BY at, id");
    q.bind(1, id);
    std::vector<ListingEvent> events;
    while (q.step()) events.push_back({q.int64(0), sqlite::stored_code<ListingEventKind>(q, 1), q.optional_text(2)});
    snapshot.done();
    return events;
  });
}

FeeRates SqliteStore::fee_rates() {
  return read([&](Connection& db) { return load_fee_rates(db); });
}

Settings SqliteStore::settings() {
  return read([&](Connection& db) { return load_settings(db); });
}

// Templates

std::vector<ListingTemplate> SqliteStore::templates(std::optional<Marketplace> marketplace) {
  return read([&](Connection& db) {
    std::vector<ListingTemplate> found;
    if (marketplace) {
      auto q = db.prepare("SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE marketplace = ?1 ORDER BY id");
      q.bind(1, code(*marketplace));
      while (q.step()) found.push_back(read_template(q));
    } else {
      auto q = db.prepare("SELECT " PW_TEMPLATE_COLUMNS " FROM templates ORDER BY id");
      while (q.step()) found.push_back(read_template(q));
    }
    return found;
  });
}

std::optional<ListingTemplate> SqliteStore::listing_template(std::int64_t id) {
  return read([&](Connection& db) { return find_template(db, id); });
}

// Statistics

// A dashboard asks for the statistics far more often than the listings
// change: figures are answered again while the listings' version and the
// day stay the same, which costs one small query instead of the statistics'
// queries. The version steps in the same transaction as every change of a
// listing, in this process or another on the file, and is read in the same
// snapshot as the figures it labels. Inside an open transaction (whose
// changes may yet roll back) the figures are read afresh and kept nowhere.
template <typename Value, typename Fresh>
Value SqliteStore::kept_or_fresh(Kept<Value>& kept, Millis today, int days, Fresh&& read_fresh) {
  return read([&](Connection& db) -> Value {
    if (batch_thread_.load() == std::this_thread::get_id()) return read_fresh(db);
    sqlite::ReadSnapshot snapshot(db);
    const std::int64_t version = sqlite::listings_version(db);
    {
      std::lock_guard lock(kept_mutex_);
      if (kept.value && kept.version == version && kept.today == today && kept.days == days) return *kept.value;
    }
    Value fresh = read_fresh(db);
    snapshot.done();
    std::lock_guard lock(kept_mutex_);
    // Of two readers, the one that read the older version keeps nothing.
    if (version >= kept.version) kept = Kept<Value>{version, today, days, fresh};
    return fresh;
  });
}

OverviewStats SqliteStore::overview(Millis now) {
  return kept_or_fresh(kept_overview_, day_start(now), 0,
                       [&](Connection& db) { return sqlite::query_overview(db, now); });
}

std::vector<MarketplaceMetrics> SqliteStore::marketplace_metrics() {
  // The same whatever the day.
  return kept_or_fresh(kept_marketplaces_, 0, 0,
                       [&](Connection& db) { return sqlite::query_marketplace_metrics(db); });
}

std::vector<RevenueDay> SqliteStore::revenue(int days, Millis now) {
  return kept_or_fresh(kept_revenue_, day_start(now), days,
                       [&](Connection& db) { return sqlite::query_revenue(db, days, now); });
}

std::shared_ptr<const ProfitBook> SqliteStore::profit_book() {
  // The same whatever the day: the day only picks which sales a report reads.
  return kept_or_fresh(kept_profit_, 0, 0, [&](Connection& db) { return read_profit_book(db); });
}

bool SqliteStore::empty() {
  return read([&](Connection& db) {
    auto q = db.prepare("SELECT NOT EXISTS (SELECT 1 FROM listings) AND NOT EXISTS (SELECT 1 FROM templates)");
    return q.step() && q.int64(0) != 0;
  });
}

// Marketplace connections

std::vector<StoredConnection> SqliteStore::connections() {
  return read([&](Connection& db) { return sqlite::all_connections(db); });
}

std::vector<RemoteOperation> SqliteStore::operations(const OperationFilter& filter) {
  return read([&](Connection& db) { return sqlite::find_operations(db, filter); });
}

std::array<OperationCounts, code_count<Marketplace>()> SqliteStore::operation_counts() {
  return read([&](Connection& db) { return sqlite::count_operations(db); });
}

std::vector<Task> SqliteStore::open_tasks() {
  return read([&](Connection& db) { return sqlite::open_tasks(db); });
}

std::vector<Alert> SqliteStore::open_alerts() {
  return read([&](Connection& db) { return sqlite::open_alerts(db); });
}

bool SqliteStore::exclusively(const std::string& key, const std::function<void()>& work) {
  // One process owns an SQLite store, so a lock of this process's serves.
  std::unique_lock lock(exclusive_mutex_);
  if (!exclusive_keys_.insert(key).second) return false;
  lock.unlock();
  struct Release {
    SqliteStore& store;
    const std::string& key;
    ~Release() {
      std::lock_guard relock(store.exclusive_mutex_);
      store.exclusive_keys_.erase(key);
    }
  } release{*this, key};
  work();
  return true;
}

}  // namespace pw
