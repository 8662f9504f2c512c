#include "store/sqlite/sqlite_store.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "records/errors.h"
#include "rules/lifecycle.h"
#include "store/sqlite/migrations.h"

namespace pw {

namespace {

using sqlite::Connection;
using sqlite::Statement;

template <typename E>
E stored_code(const Statement& row, int column) {
  const std::string text = row.text(column);
  if (auto value = parse_code<E>(text)) return *value;
  throw std::runtime_error("the store holds an unknown " + std::string(Codes<E>::what) + " code: " + text);
}

template <typename E>
std::optional<E> stored_optional_code(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return stored_code<E>(row, column);
}

// The running totals count money in whole millionths of a dollar (exact,
// where adding binary fractions would drift); averages and rates are given
// to two decimals.
double dollars(double micros) { return micros / 1e6; }
double two_decimals(double value) { return std::round(value * 100) / 100; }

#define PW_LISTING_COLUMNS                                                                           \
  "id, listing_id, pwid, internal_pallet_id, marketplace, title, price, original_price, condition, " \
  "status, format, views, watchers, sold_price, sold_to, photo_urls, external_url, created_at, "     \
  "updated_at, sold_at, description"

Listing read_listing(const Statement& row) {
  Listing l;
  l.id = row.int64(0);
  l.listing_id = row.text(1);
  l.pwid = row.text(2);
  l.internal_pallet_id = row.optional_text(3);
  l.marketplace = stored_code<Marketplace>(row, 4);
  l.title = row.text(5);
  l.price = row.real(6);
  l.original_price = row.optional_real(7);
  l.condition = stored_code<ItemCondition>(row, 8);
  l.status = stored_code<ListingStatus>(row, 9);
  l.format = stored_code<ListingFormat>(row, 10);
  l.views = row.int64(11);
  l.watchers = row.optional_int64(12);
  l.sold_price = row.optional_real(13);
  l.sold_to = row.optional_text(14);
  if (auto urls = row.optional_text(15)) {
    l.photo_urls = Json::parse(*urls).get<std::vector<std::string>>();
  }
  l.external_url = row.optional_text(16);
  l.created_at = row.int64(17);
  l.updated_at = row.int64(18);
  l.sold_at = row.optional_int64(19);
  l.description = row.optional_text(20);
  return l;
}

std::optional<std::string> photo_urls_text(const std::optional<std::vector<std::string>>& urls) {
  if (!urls) return std::nullopt;
  return Json(*urls).dump();
}

// The listing queries for each combination of filters, built once; the
// statement cache is keyed by the text's address, so they must stay put.
const char* listing_query(bool marketplace, bool status, bool pwid) {
  static const std::array<std::string, 8> queries = [] {
    std::array<std::string, 8> built;
    for (int i = 0; i < 8; ++i) {
      std::string sql = "SELECT " PW_LISTING_COLUMNS " FROM listings WHERE 1";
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
  auto q = db.prepare("SELECT " PW_LISTING_COLUMNS " FROM listings WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_listing(q);
}

Listing existing_listing(Connection& db, std::int64_t id) {
  auto found = find_listing(db, id);
  if (!found) throw not_found("Listing not found");
  return *found;
}

// Writes every member of `l` back to its row.
void store_listing(Connection& db, const Listing& l, std::optional<Millis> published_at,
                   std::optional<Millis> first_published_at) {
  auto q = db.prepare(
      "UPDATE listings SET pwid = ?2, internal_pallet_id = ?3, marketplace = ?4, title = ?5, price = ?6, "
      "original_price = ?7, condition = ?8, status = ?9, format = ?10, views = ?11, watchers = ?12, "
      "sold_price = ?13, sold_to = ?14, sold_at = ?15, photo_urls = ?16, external_url = ?17, "
      "updated_at = ?18, published_at = coalesce(?19, published_at), "
      "first_published_at = coalesce(first_published_at, ?20), description = ?21 WHERE id = ?1");
  q.bind(1, l.id)
      .bind(2, l.pwid)
      .bind(3, l.internal_pallet_id)
      .bind(4, code(l.marketplace))
      .bind(5, l.title)
      .bind(6, l.price)
      .bind(7, l.original_price)
      .bind(8, code(l.condition))
      .bind(9, code(l.status))
      .bind(10, code(l.format))
      .bind(11, l.views)
      .bind(12, l.watchers)
      .bind(13, l.sold_price)
      .bind(14, l.sold_to)
      .bind(15, l.sold_at)
      .bind(16, photo_urls_text(l.photo_urls))
      .bind(17, l.external_url)
      .bind(18, l.updated_at)
      .bind(19, published_at)
      .bind(20, first_published_at)
      .bind(21, l.description);
  q.run();
}

void record_event(Connection& db, std::int64_t listing, Millis at, ListingEventKind event,
                  const std::optional<std::string>& detail = std::nullopt) {
  auto q = db.prepare("INSERT INTO listing_events (listing, at, event, detail) VALUES (?1, ?2, ?3, ?4)");
  q.bind(1, listing).bind(2, at).bind(3, code(event)).bind(4, detail);
  q.run();
}

// Every listing of the item, in id order.
std::vector<Listing> listings_of_item(Connection& db, const std::string& pwid) {
  auto q = db.prepare("SELECT " PW_LISTING_COLUMNS " FROM listings WHERE pwid = ?1 ORDER BY id");
  q.bind(1, pwid);
  std::vector<Listing> found;
  while (q.step()) found.push_back(read_listing(q));
  return found;
}

// Keeps the first asking price as originalPrice and records the change in
// the price history (the listing's own history is the caller's).
void reprice(Connection& db, Listing& l, double price, const std::optional<std::string>& reason, Millis now) {
  check_price_change(l);
  if (!l.original_price) l.original_price = l.price;
  auto q = db.prepare(
      "INSERT INTO price_changes (listing, old_price, new_price, reason, changed_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  q.bind(1, l.id).bind(2, l.price).bind(3, price).bind(4, reason).bind(5, now);
  q.run();
  l.price = price;
}

std::string next_listing_reference(Connection& db, Millis now) {
  const std::string day = compact_day(now);
  auto q = db.prepare(
      "INSERT INTO listing_reference_days (day, last_sequence) VALUES (?1, 1) "
      "ON CONFLICT (day) DO UPDATE SET last_sequence = last_sequence + 1 RETURNING last_sequence");
  q.bind(1, day);
  if (!q.step()) throw std::runtime_error("no listing reference sequence returned");
  char sequence[24];
  std::snprintf(sequence, sizeof sequence, "%04lld", static_cast<long long>(q.int64(0)));
  return "LS-" + day + "-" + sequence;
}

// A new draft; answers its id.
std::int64_t insert_listing(Connection& db, const NewListing& n, Millis now) {
  const std::string reference = next_listing_reference(db, now);
  auto q = db.prepare(
      "INSERT INTO listings (listing_id, pwid, internal_pallet_id, marketplace, title, price, original_price, "
      "condition, status, format, views, watchers, photo_urls, external_url, created_at, updated_at, description) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'DRAFT', ?9, ?10, ?11, ?12, ?13, ?14, ?14, ?15)");
  q.bind(1, reference)
      .bind(2, n.pwid)
      .bind(3, n.internal_pallet_id)
      .bind(4, code(n.marketplace))
      .bind(5, n.title)
      .bind(6, n.price)
      .bind(7, n.original_price)
      .bind(8, code(n.condition))
      .bind(9, code(n.format))
      .bind(10, n.views)
      .bind(11, n.watchers)
      .bind(12, photo_urls_text(n.photo_urls))
      .bind(13, n.external_url)
      .bind(14, now)
      .bind(15, n.description);
  q.run();
  return db.last_insert_rowid();
}

Settings load_settings(Connection& db) {
  auto q = db.prepare(
      "SELECT new_sale, price_change, low_stock, daily_report, weekly_report, auto_relist, auto_price_reduction, "
      "cross_post, inventory_sync FROM settings WHERE id = 1");
  Settings s;
  if (!q.step()) return s;
  s.notifications.new_sale = q.int64(0) != 0;
  s.notifications.price_change = q.int64(1) != 0;
  s.notifications.low_stock = q.int64(2) != 0;
  s.notifications.daily_report = q.int64(3) != 0;
  s.notifications.weekly_report = q.int64(4) != 0;
  s.automation.auto_relist = q.int64(5) != 0;
  s.automation.auto_price_reduction = q.int64(6) != 0;
  s.automation.cross_post = q.int64(7) != 0;
  s.automation.inventory_sync = q.int64(8) != 0;
  return s;
}

#define PW_TEMPLATE_COLUMNS                                                                                  \
  "id, name, marketplace, title_template, description_template, default_shipping_price, "                    \
  "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, " \
  "created_at, updated_at"

ListingTemplate read_template(const Statement& row) {
  ListingTemplate t;
  t.id = row.int64(0);
  t.name = row.text(1);
  t.marketplace = stored_code<Marketplace>(row, 2);
  t.title_template = row.text(3);
  t.description_template = row.text(4);
  t.default_shipping_price = row.optional_real(5);
  t.default_handling_time = row.optional_int64(6);
  t.default_format = stored_optional_code<ListingFormat>(row, 7);
  t.default_condition = stored_optional_code<ItemCondition>(row, 8);
  if (auto flag = row.optional_int64(9)) t.best_offer_enabled = *flag != 0;
  t.is_active = row.int64(10) != 0;
  t.category_name = row.optional_text(11);
  t.created_at = row.int64(12);
  t.updated_at = row.int64(13);
  return t;
}

std::optional<ListingTemplate> find_template(Connection& db, std::int64_t id) {
  auto q = db.prepare("SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_template(q);
}

ListingTemplate existing_template(Connection& db, std::int64_t id) {
  auto found = find_template(db, id);
  if (!found) throw not_found("Template not found");
  return *found;
}

template <typename E>
std::optional<std::string_view> optional_code(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return code(*value);
}

std::optional<std::int64_t> optional_flag(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? 1 : 0;
}

void store_template(Connection& db, const ListingTemplate& t) {
  auto q = db.prepare(
      "UPDATE templates SET name = ?2, marketplace = ?3, title_template = ?4, description_template = ?5, "
      "default_shipping_price = ?6, default_handling_time = ?7, default_format = ?8, default_condition = ?9, "
      "best_offer_enabled = ?10, is_active = ?11, category_name = ?12, updated_at = ?13 WHERE id = ?1");
  q.bind(1, t.id)
      .bind(2, t.name)
      .bind(3, code(t.marketplace))
      .bind(4, t.title_template)
      .bind(5, t.description_template)
      .bind(6, t.default_shipping_price)
      .bind(7, t.default_handling_time)
      .bind(8, optional_code(t.default_format))
      .bind(9, optional_code(t.default_condition))
      .bind(10, optional_flag(t.best_offer_enabled))
      .bind(11, std::int64_t{t.is_active ? 1 : 0})
      .bind(12, t.category_name)
      .bind(13, t.updated_at);
  q.run();
}

// A consistent view across several queries; a no-op when the connection is
// already inside a transaction (an in-memory store read during a batch).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& db) {
    if (sqlite3_get_autocommit(db.handle())) tx_.emplace(db, sqlite::Transaction::Kind::Deferred);
  }
  void done() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<sqlite::Transaction> tx_;
};

void configure(Connection& db) {
  db.execute("PRAGMA foreign_keys = ON");
  // Wait for another writer (a second process on the same file) instead of
  // failing at once.
  sqlite3_busy_timeout(db.handle(), 5000);
}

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

template <typename Work>
auto SqliteStore::write(Work&& work) {
  std::lock_guard lock(writer_mutex_);
  if (batch_depth_ > 0) return work(*writer_);
  sqlite::Transaction tx(*writer_);
  auto result = work(*writer_);
  tx.commit();
  return result;
}

void SqliteStore::in_one_transaction(const std::function<void()>& work) {
  std::lock_guard lock(writer_mutex_);
  if (batch_depth_ > 0) {
    work();
    return;
  }
  sqlite::Transaction tx(*writer_);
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
  work();
  tx.commit();
}

void SqliteStore::in_savepoint(const std::function<void()>& work) {
  std::lock_guard lock(writer_mutex_);
  if (batch_depth_ == 0) {
    in_one_transaction(work);
    return;
  }
  sqlite::Savepoint savepoint(*writer_);
  work();
  savepoint.release();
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
    auto q = db.prepare("SELECT " PW_LISTING_COLUMNS " FROM listings WHERE listing_id = ?1");
    q.bind(1, listing_id);
    if (!q.step()) return std::nullopt;
    return read_listing(q);
  });
}

Listing SqliteStore::create_listing(const NewListing& n, Millis now) {
  return write([&](Connection& db) {
    const std::int64_t id = insert_listing(db, n, now);
    record_event(db, id, now, ListingEventKind::Created);
    return existing_listing(db, id);
  });
}

Listing SqliteStore::update_listing(std::int64_t id, const ListingChanges& c, Millis now) {
  return write([&](Connection& db) {
    Listing l = existing_listing(db, id);
    const Listing before = l;
    if (c.price && *c.price != l.price) reprice(db, l, *c.price, std::nullopt, now);
    if (c.pwid) l.pwid = *c.pwid;
    if (c.internal_pallet_id) l.internal_pallet_id = *c.internal_pallet_id;
    if (c.marketplace) l.marketplace = *c.marketplace;
    if (c.title) l.title = *c.title;
    if (c.description) l.description = *c.description;
    if (c.original_price) l.original_price = *c.original_price;
    if (c.condition) l.condition = *c.condition;
    if (c.format) l.format = *c.format;
    if (c.views) l.views = *c.views;
    if (c.watchers) l.watchers = *c.watchers;
    if (c.photo_urls) l.photo_urls = *c.photo_urls;
    if (c.external_url) l.external_url = *c.external_url;
    l.updated_at = now;
    store_listing(db, l, std::nullopt, std::nullopt);
    const std::string changed = changed_members(before, l);
    record_event(db, id, now, ListingEventKind::Updated,
                 changed.empty() ? std::nullopt : std::optional<std::string>(changed));
    return existing_listing(db, id);
  });
}

Listing SqliteStore::delete_listing(std::int64_t id) {
  return write([&](Connection& db) {
    Listing l = existing_listing(db, id);
    auto q = db.prepare("DELETE FROM listings WHERE id = ?1");
    q.bind(1, id);
    q.run();
    return l;
  });
}

Listing SqliteStore::apply(std::int64_t id, ListingAction action, Millis now, const std::optional<Sale>& sale) {
  if (action == ListingAction::MarkSold) {
    if (!sale) throw std::logic_error("marking a listing sold needs the sale");
    return mark_sold(id, *sale, now).listing;
  }
  return write([&](Connection& db) {
    Listing l = existing_listing(db, id);
    if (!action_allowed(action, l.status)) throw conflict(refusal_message(action, l.status));
    l.status = action_result(action);
    l.updated_at = now;
    std::optional<Millis> published;
    if (action == ListingAction::Publish || action == ListingAction::Relist) published = now;
    store_listing(db, l, published, published);
    record_event(db, id, now, action_event(action));
    return existing_listing(db, id);
  });
}

// The status check and the sale run under the write lock (BEGIN IMMEDIATE),
// so of two sales racing for one item the second sees the first's result.
SaleOutcome SqliteStore::mark_sold(std::int64_t id, const Sale& sale, Millis now) {
  return write([&](Connection& db) {
    Listing l = existing_listing(db, id);
    if (!action_allowed(ListingAction::MarkSold, l.status)) {
      throw conflict(refusal_message(ListingAction::MarkSold, l.status));
    }
    l.status = action_result(ListingAction::MarkSold);
    l.updated_at = now;
    l.sold_price = sale.sold_price;
    l.sold_to = sale.sold_to;
    l.sold_at = now;
    store_listing(db, l, std::nullopt, std::nullopt);
    record_event(db, id, now, ListingEventKind::Sold);
    SaleOutcome outcome;
    if (load_settings(db).automation.inventory_sync) {
      for (Listing& sibling : listings_of_item(db, l.pwid)) {
        if (sibling.id == id || !ends_when_a_sibling_sells(sibling)) continue;
        sibling.status = ListingStatus::Ended;
        sibling.updated_at = now;
        store_listing(db, sibling, std::nullopt, std::nullopt);
        record_event(db, sibling.id, now, ListingEventKind::EndedBySync, ended_by_sync_detail(l));
        outcome.ended_listing_ids.push_back(sibling.id);
      }
    }
    outcome.listing = existing_listing(db, id);
    return outcome;
  });
}

Listing SqliteStore::change_price(std::int64_t id, const PriceChange& change, Millis now) {
  return write([&](Connection& db) {
    Listing l = existing_listing(db, id);
    const double old_price = l.price;
    reprice(db, l, change.price, change.reason, now);
    l.updated_at = now;
    store_listing(db, l, std::nullopt, std::nullopt);
    record_event(db, id, now, ListingEventKind::PriceChanged,
                 price_change_detail(old_price, change.price, change.reason));
    return existing_listing(db, id);
  });
}

std::vector<Listing> SqliteStore::cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces,
                                             Millis now) {
  return write([&](Connection& db) {
    const Listing source = existing_listing(db, id);
    check_cross_list(source, marketplaces, listings_of_item(db, source.pwid));
    std::vector<Listing> copies;
    for (auto marketplace : marketplaces) {
      const std::int64_t copy = insert_listing(db, cross_listed_copy(source, marketplace), now);
      record_event(db, copy, now, ListingEventKind::Created, cross_listed_from_detail(source));
      copies.push_back(existing_listing(db, copy));
    }
    record_event(db, id, now, ListingEventKind::CrossListed, cross_listed_detail(marketplaces));
    return copies;
  });
}

std::vector<ListingEvent> SqliteStore::history(std::int64_t id) {
  return read([&](Connection& db) {
    ReadSnapshot snapshot(db);
    existing_listing(db, id);
    auto q = db.prepare("SELECT at, event, detail FROM listing_events WHERE listing = ?1 ORDER BY at, id");
    q.bind(1, id);
    std::vector<ListingEvent> events;
    while (q.step()) events.push_back({q.int64(0), stored_code<ListingEventKind>(q, 1), q.optional_text(2)});
    snapshot.done();
    return events;
  });
}

Settings SqliteStore::settings() {
  return read([&](Connection& db) { return load_settings(db); });
}

Settings SqliteStore::save_settings(const Settings& s) {
  return write([&](Connection& db) {
    auto q = db.prepare(
        "INSERT INTO settings (id, new_sale, price_change, low_stock, daily_report, weekly_report, auto_relist, "
        "auto_price_reduction, cross_post, inventory_sync) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
        "ON CONFLICT (id) DO UPDATE SET new_sale = ?1, price_change = ?2, low_stock = ?3, daily_report = ?4, "
        "weekly_report = ?5, auto_relist = ?6, auto_price_reduction = ?7, cross_post = ?8, inventory_sync = ?9");
    const auto flag = [](bool value) { return std::int64_t{value ? 1 : 0}; };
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
    return load_settings(db);
  });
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

ListingTemplate SqliteStore::create_template(const NewTemplate& t, Millis now) {
  return write([&](Connection& db) {
    auto q = db.prepare(
        "INSERT INTO templates (name, marketplace, title_template, description_template, default_shipping_price, "
        "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12)");
    q.bind(1, t.name)
        .bind(2, code(t.marketplace))
        .bind(3, t.title_template)
        .bind(4, t.description_template)
        .bind(5, t.default_shipping_price)
        .bind(6, t.default_handling_time)
        .bind(7, optional_code(t.default_format))
        .bind(8, optional_code(t.default_condition))
        .bind(9, optional_flag(t.best_offer_enabled))
        .bind(10, std::int64_t{t.is_active ? 1 : 0})
        .bind(11, t.category_name)
        .bind(12, now);
    q.run();
    return existing_template(db, db.last_insert_rowid());
  });
}

ListingTemplate SqliteStore::update_template(std::int64_t id, const TemplateChanges& c, Millis now) {
  return write([&](Connection& db) {
    ListingTemplate t = existing_template(db, id);
    if (c.name) t.name = *c.name;
    if (c.marketplace) t.marketplace = *c.marketplace;
    if (c.title_template) t.title_template = *c.title_template;
    if (c.description_template) t.description_template = *c.description_template;
    if (c.default_shipping_price) t.default_shipping_price = *c.default_shipping_price;
    if (c.default_handling_time) t.default_handling_time = *c.default_handling_time;
    if (c.default_format) t.default_format = *c.default_format;
    if (c.default_condition) t.default_condition = *c.default_condition;
    if (c.best_offer_enabled) t.best_offer_enabled = *c.best_offer_enabled;
    if (c.is_active) t.is_active = *c.is_active;
    if (c.category_name) t.category_name = *c.category_name;
    t.updated_at = now;
    store_template(db, t);
    return existing_template(db, id);
  });
}

ListingTemplate SqliteStore::delete_template(std::int64_t id) {
  return write([&](Connection& db) {
    ListingTemplate t = existing_template(db, id);
    auto q = db.prepare("DELETE FROM templates WHERE id = ?1");
    q.bind(1, id);
    q.run();
    return t;
  });
}

ListingTemplate SqliteStore::toggle_template(std::int64_t id, Millis now) {
  return write([&](Connection& db) {
    ListingTemplate t = existing_template(db, id);
    t.is_active = !t.is_active;
    t.updated_at = now;
    store_template(db, t);
    return existing_template(db, id);
  });
}

// Statistics

OverviewStats SqliteStore::overview(Millis now) {
  return read([&](Connection& db) {
    ReadSnapshot snapshot(db);
    OverviewStats s;
    const Millis today = day_start(now);
    const Millis tomorrow = today + kMillisPerDay;

    std::int64_t price_micros = 0;
    {
      auto q = db.prepare("SELECT status, marketplace, condition, listings, price_micros FROM listing_totals");
      while (q.step()) {
        const std::int64_t n = q.int64(3);
        s.by_status[static_cast<std::size_t>(stored_code<ListingStatus>(q, 0))] += n;
        s.by_marketplace[static_cast<std::size_t>(stored_code<Marketplace>(q, 1))] += n;
        s.by_condition[static_cast<std::size_t>(stored_code<ItemCondition>(q, 2))] += n;
        s.total_listings += n;
        price_micros += q.int64(4);
      }
    }
    s.total_active = s.by_status[static_cast<std::size_t>(ListingStatus::Active)];
    s.total_sold = s.by_status[static_cast<std::size_t>(ListingStatus::Sold)];
    s.average_price =
        s.total_listings ? two_decimals(dollars(price_micros) / static_cast<double>(s.total_listings)) : 0;
    {
      auto q = db.prepare(
          "SELECT total(sales), total(revenue_micros), total(selling_millis), "
          "total(CASE WHEN day = ?1 THEN sales END), total(CASE WHEN day = ?1 THEN revenue_micros END) "
          "FROM daily_sales");
      q.bind(1, today / kMillisPerDay);
      if (q.step()) {
        const double sales = q.real(0);
        s.total_revenue = dollars(q.real(1));
        s.average_days_to_sell = sales > 0 ? two_decimals(q.real(2) / sales / kMillisPerDay) : 0;
        s.sold_today = static_cast<std::int64_t>(q.real(3));
        s.revenue_today = dollars(q.real(4));
      }
    }
    {
      auto q = db.prepare("SELECT count(*) FROM listings WHERE created_at >= ?1 AND created_at < ?2");
      q.bind(1, today).bind(2, tomorrow);
      if (q.step()) s.listings_created_today = q.int64(0);
    }
    {
      auto q = db.prepare("SELECT count(*) FROM listings WHERE published_at >= ?1 AND published_at < ?2");
      q.bind(1, today).bind(2, tomorrow);
      if (q.step()) s.listings_published_today = q.int64(0);
    }
    {
      auto q = db.prepare("SELECT " PW_LISTING_COLUMNS " FROM listings ORDER BY created_at DESC, id DESC LIMIT 10");
      while (q.step()) s.recent_listings.push_back(read_listing(q));
    }
    {
      auto q = db.prepare(
          "SELECT id, listing_id, title, marketplace, sold_price, sold_to, sold_at FROM listings "
          "WHERE sold_at IS NOT NULL ORDER BY sold_at DESC, id DESC LIMIT 10");
      while (q.step()) {
        SaleSummary sale;
        sale.id = q.int64(0);
        sale.listing_id = q.text(1);
        sale.title = q.text(2);
        sale.marketplace = stored_code<Marketplace>(q, 3);
        sale.sold_price = q.real(4);
        sale.sold_to = q.optional_text(5);
        sale.sold_at = q.int64(6);
        s.recent_sales.push_back(std::move(sale));
      }
    }
    snapshot.done();
    return s;
  });
}

std::vector<MarketplaceMetrics> SqliteStore::marketplace_metrics() {
  return read([&](Connection& db) {
    ReadSnapshot snapshot(db);
    std::array<MarketplaceMetrics, code_count<Marketplace>()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i].marketplace = static_cast<Marketplace>(i);
    {
      auto q = db.prepare("SELECT marketplace, status, listings FROM listing_totals");
      while (q.step()) {
        auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(q, 0))];
        const auto status = stored_code<ListingStatus>(q, 1);
        const std::int64_t n = q.int64(2);
        m.listings += n;
        if (status == ListingStatus::Active) m.active_listings += n;
        if (status == ListingStatus::Sold) m.total_sold += n;
        if (status != ListingStatus::Draft) m.published += n;
      }
    }
    {
      auto q = db.prepare(
          "SELECT marketplace, total(sales), total(revenue_micros), total(selling_millis) FROM daily_sales "
          "GROUP BY marketplace");
      while (q.step()) {
        auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(q, 0))];
        const double sales = q.real(1);
        m.total_revenue = dollars(q.real(2));
        m.average_price = sales > 0 ? two_decimals(dollars(q.real(2)) / sales) : 0;
        m.average_days_to_sell = sales > 0 ? two_decimals(q.real(3) / sales / kMillisPerDay) : 0;
      }
    }
    snapshot.done();
    std::vector<MarketplaceMetrics> present;
    for (const auto& m : all) {
      if (m.listings > 0) present.push_back(m);
    }
    return present;
  });
}

std::vector<RevenueDay> SqliteStore::revenue(int days, Millis now) {
  const Millis last = day_start(now);
  const Millis first = last - static_cast<Millis>(days - 1) * kMillisPerDay;
  std::vector<RevenueDay> series(static_cast<std::size_t>(days));
  for (int i = 0; i < days; ++i) series[static_cast<std::size_t>(i)].day = first + i * kMillisPerDay;
  read([&](Connection& db) {
    auto q = db.prepare("SELECT day, total(revenue_micros) FROM daily_sales WHERE day BETWEEN ?1 AND ?2 GROUP BY day");
    q.bind(1, first / kMillisPerDay).bind(2, last / kMillisPerDay);
    while (q.step()) {
      const auto index = static_cast<std::size_t>(q.int64(0) - first / kMillisPerDay);
      if (index < series.size()) series[index].revenue = dollars(q.real(1));
    }
    return 0;
  });
  return series;
}

bool SqliteStore::empty() {
  return read([&](Connection& db) {
    auto q = db.prepare("SELECT NOT EXISTS (SELECT 1 FROM listings) AND NOT EXISTS (SELECT 1 FROM templates)");
    return q.step() && q.int64(0) != 0;
  });
}

}  // namespace pw
