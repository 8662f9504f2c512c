#include "store/postgres/postgres_store.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "records/errors.h"
#include "records/time_text.h"
#include "rules/lifecycle.h"
#include "store/listing_queries.h"
#include "store/postgres/migrations.h"
#include "store/postgres/rows.h"
#include "store/postgres/statistics.h"
#include "store/postgres/sync_tables.h"

namespace pw {

namespace {

using pg::Bytes;
using pg::Connection;
using pg::Params;
using pg::Result;
using postgres::read_listing;
using postgres::read_listings;
using postgres::read_template;

// Every write takes this transaction-scoped lock first (see postgres_store.h).
constexpr const char* kWriteLock = "SELECT pg_advisory_xact_lock(80757002)";

// The listing queries for each combination of filters, fixed text with the
// values as parameters numbered in the order they are given.
const std::string& listing_query(bool marketplace, bool status, bool pwid) {
  static const std::array<std::string, 8> queries = [] {
    std::array<std::string, 8> built;
    for (int i = 0; i < 8; ++i) {
      std::string sql = select_listings<" WHERE true">();
      int n = 0;
      if (i & 1) sql += " AND marketplace = $" + std::to_string(++n);
      if (i & 2) sql += " AND status = $" + std::to_string(++n);
      if (i & 4) sql += " AND pwid = $" + std::to_string(++n);
      sql += " ORDER BY created_at DESC, id DESC LIMIT $" + std::to_string(++n) + "::bigint";
      built[static_cast<std::size_t>(i)] = sql;
    }
    return built;
  }();
  return queries[(marketplace ? 1 : 0) | (status ? 2 : 0) | (pwid ? 4 : 0)];
}

std::optional<Listing> find_listing(Connection& db, std::int64_t id, bool for_update = false) {
  const Result r = db.query(for_update ? select_listings<" WHERE id = $1 FOR UPDATE">()
                                       : select_listings<" WHERE id = $1">(),
                            Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_listing(r, 0);
}

// "$7, $8, $9": a history entry's time, event and detail.
std::string event_parameters(int first) {
  return "$" + std::to_string(first) + ", $" + std::to_string(first + 1) + ", $" + std::to_string(first + 2);
}

// A change of a listing and its history entry in one statement (one round
// trip, which is most of a change's time): every member a change may touch
// from $2 on, the id as $1; then the published time (set by a change that
// publishes, see ListingWrite) and the entry's time, event and detail.
const std::string& save_listing_sql() {
  static const std::string sql = [] {
    const int next = 2 + written_count(WrittenMembers::Changed);
    const std::string published = "$" + std::to_string(next) + "::bigint";
    return "WITH saved AS (UPDATE listings SET " + written_assignments(WrittenMembers::Changed, '$', 2) +
           ", published_at = coalesce(" + published + ", published_at), first_published_at = coalesce("
           "first_published_at, " + published + ") WHERE id = $1 RETURNING " + listing_columns() +
           "), event AS (INSERT INTO listing_events (listing, at, event, detail) SELECT id, " +
           event_parameters(next + 1) + " FROM saved) SELECT " + listing_columns() + " FROM saved";
  }();
  return sql;
}

// A new listing and its first history entry in one statement, likewise.
const std::string& insert_listing_sql() {
  static const std::string sql = [] {
    const int next = 1 + written_count(WrittenMembers::Created);
    return "WITH inserted AS (INSERT INTO listings (" + written_columns(WrittenMembers::Created) + ") VALUES (" +
           written_parameters(WrittenMembers::Created, '$', 1) + ") RETURNING " + listing_columns() +
           "), event AS (INSERT INTO listing_events (listing, at, event, detail) SELECT id, " +
           event_parameters(next) + " FROM inserted) SELECT " + listing_columns() + " FROM inserted";
  }();
  return sql;
}

Settings load_settings(Connection& db) {
  return postgres::read_settings(db.query("SELECT " PW_SETTINGS_COLUMNS " FROM settings WHERE id = 1"));
}

std::optional<ListingTemplate> find_template(Connection& db, std::int64_t id, bool for_update = false) {
  const Result r = db.query(for_update ? "SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = $1 FOR UPDATE"
                                       : "SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = $1",
                            Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_template(r, 0);
}

FeeRates load_fee_rates(Connection& db) {
  FeeRates rates{};
  const Result r = db.query("SELECT marketplace, percent, fixed FROM fee_rates");
  for (int i = 0; i < r.rows(); ++i) {
    rates[static_cast<std::size_t>(postgres::stored_code<Marketplace>(r, i, 0))] = FeeRate{r.real(i, 1), r.real(i, 2)};
  }
  return rates;
}

std::optional<PhotoInfo> find_photo_info(Connection& db, const std::string& id) {
  const Result r = db.query("SELECT id, width, height, length(original) FROM photos WHERE id = $1", Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return PhotoInfo{r.text(0, 0), static_cast<int>(r.int64(0, 1)), static_cast<int>(r.int64(0, 2)), r.int64(0, 3)};
}

const std::string kPalletColumns = "code, name, supplier, purchased_at, total_cost, split, created_at, updated_at";

PalletRecord read_pallet(const Result& r, int i) {
  PalletRecord p;
  p.code = r.bytes(i, 0);
  p.name = r.optional_bytes(i, 1);
  p.supplier = r.optional_bytes(i, 2);
  p.purchased_at = r.optional_int64(i, 3);
  p.total_cost = r.real(i, 4);
  p.split = postgres::stored_code<CostSplit>(r, i, 5);
  p.created_at = r.int64(i, 6);
  p.updated_at = r.int64(i, 7);
  return p;
}

std::shared_ptr<const ProfitBook> read_profit_book(Connection& db) {
  const Result r = db.query(
      "SELECT id, pwid, title, internal_pallet_id, marketplace, price, status, sold_price, sold_at, fees, "
      "shipping_cost, cost_of_goods FROM listings");
  std::vector<CostRow> rows;
  rows.reserve(static_cast<std::size_t>(r.rows()));
  for (int i = 0; i < r.rows(); ++i) {
    CostRow c;
    c.id = r.int64(i, 0);
    c.pwid = r.bytes(i, 1);
    c.title = r.bytes(i, 2);
    c.pallet = r.optional_bytes(i, 3);
    c.marketplace = postgres::stored_code<Marketplace>(r, i, 4);
    c.price = r.real(i, 5);
    c.status = postgres::stored_code<ListingStatus>(r, i, 6);
    c.sold_price = r.optional_real(i, 7);
    c.sold_at = r.optional_int64(i, 8);
    c.fees = r.optional_real(i, 9);
    c.shipping_cost = r.optional_real(i, 10);
    c.cost_of_goods = r.optional_real(i, 11);
    rows.push_back(std::move(c));
  }
  const Result p = db.query("SELECT " + kPalletColumns + " FROM pallets");
  std::vector<PalletRecord> pallets;
  for (int i = 0; i < p.rows(); ++i) pallets.push_back(read_pallet(p, i));
  return build_profit_book(rows, std::move(pallets));
}

// The numbers of one day that a transaction has taken so far.
struct ReferenceDay {
  std::string day;
  std::int64_t last = 0;
  bool unsaved = false;  // `last` is ahead of the day's row
};

// The store's side of one open transaction, which holds the write lock.
class PostgresTransaction final : public StoreTransaction {
 public:
  explicit PostgresTransaction(Connection& db) : db_(db) {}

  Connection& connection() { return db_; }

  std::optional<Listing> listing(std::int64_t id) override { return find_listing(db_, id, true); }

  std::optional<Listing> listing_by_reference(const std::string& listing_id) override {
    const Result r = db_.query(select_listings<" WHERE listing_id = $1 FOR UPDATE">(), Params().add(listing_id));
    if (r.rows() == 0) return std::nullopt;
    return read_listing(r, 0);
  }

  std::vector<Listing> item(const std::string& pwid) override {
    return read_listings(
        db_.query(select_listings<" WHERE pwid = $1 ORDER BY id FOR UPDATE">(), Params().add(Bytes{pwid})));
  }

  Listing insert(const NewListing& n, const ListingEvent& created) override {
    Listing l;
    static_cast<NewListing&>(l) = n;
    l.listing_id = next_listing_reference(created.at);
    l.status = ListingStatus::Draft;
    l.created_at = l.updated_at = created.at;
    Params params;
    postgres::add_listing(params, l, WrittenMembers::Created);
    params.add(created.at).add(code(created.event)).add_bytes(created.detail);
    return read_listing(db_.query(insert_listing_sql(), params), 0);
  }

  Listing save(const ListingWrite& w) override {
    const Listing& l = w.listing;
    Params params;
    params.add(l.id);
    postgres::add_listing(params, l, WrittenMembers::Changed);
    // A publish sets the published times; anything else keeps them.
    if (w.publishes) {
      params.add(w.event.at);
    } else {
      params.add_null();
    }
    params.add(w.event.at).add(code(w.event.event)).add_bytes(w.event.detail);
    const Result r = db_.query(save_listing_sql(), params);
    if (r.rows() == 0) throw not_found("Listing not found");
    if (w.price_change) {
      db_.query(
          "INSERT INTO price_changes (listing, old_price, new_price, reason, changed_at) VALUES ($1, $2, $3, $4, $5)",
          Params()
              .add(l.id)
              .add(w.price_change->old_price)
              .add(w.price_change->new_price)
              .add_bytes(w.price_change->reason)
              .add(w.event.at));
    }
    return read_listing(r, 0);
  }

  void record(std::int64_t listing, const ListingEvent& event) override {
    db_.query("INSERT INTO listing_events (listing, at, event, detail) VALUES ($1, $2, $3, $4)",
              Params().add(listing).add(event.at).add(code(event.event)).add_bytes(event.detail));
  }

  void remove(std::int64_t listing) override {
    db_.query("DELETE FROM listings WHERE id = $1", Params().add(listing));
  }

  Settings settings() override { return load_settings(db_); }

  void save_settings(const Settings& s) override {
    db_.query("INSERT INTO settings (id, " PW_SETTINGS_COLUMNS
              ") VALUES (1, $1, $2, $3, $4, $5, $6, $7, $8, $9) "
              "ON CONFLICT (id) DO UPDATE SET new_sale = $1, price_change = $2, low_stock = $3, daily_report = $4, "
              "weekly_report = $5, auto_relist = $6, auto_price_reduction = $7, cross_post = $8, inventory_sync = $9",
              Params()
                  .add(s.notifications.new_sale)
                  .add(s.notifications.price_change)
                  .add(s.notifications.low_stock)
                  .add(s.notifications.daily_report)
                  .add(s.notifications.weekly_report)
                  .add(s.automation.auto_relist)
                  .add(s.automation.auto_price_reduction)
                  .add(s.automation.cross_post)
                  .add(s.automation.inventory_sync));
  }

  FeeRates fee_rates() override { return load_fee_rates(db_); }

  void save_fee_rates(const FeeRates& rates) override {
    for (std::size_t i = 0; i < rates.size(); ++i) {
      db_.query("INSERT INTO fee_rates (marketplace, percent, fixed) VALUES ($1, $2, $3) "
                "ON CONFLICT (marketplace) DO UPDATE SET percent = $2, fixed = $3",
                Params().add(Codes<Marketplace>::all[i]).add(rates[i].percent).add(rates[i].fixed));
    }
  }

  std::optional<ListingTemplate> listing_template(std::int64_t id) override { return find_template(db_, id, true); }

  ListingTemplate insert_template(const NewTemplate& t, Millis now) override {
    const Result r = db_.query(
        "INSERT INTO templates (name, marketplace, title_template, description_template, default_shipping_price, "
        "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, "
        "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $12) "
        "RETURNING " PW_TEMPLATE_COLUMNS,
        [&] {
          Params params;
          postgres::add_template(params, t);
          params.add(now);
          return params;
        }());
    return read_template(r, 0);
  }

  void save_template(const ListingTemplate& t) override {
    db_.query(
        "UPDATE templates SET name = $2, marketplace = $3, title_template = $4, description_template = $5, "
        "default_shipping_price = $6, default_handling_time = $7, default_format = $8, default_condition = $9, "
        "best_offer_enabled = $10, is_active = $11, category_name = $12, updated_at = $13 WHERE id = $1",
        [&] {
          Params params;
          params.add(t.id);
          postgres::add_template(params, t);
          params.add(t.updated_at);
          return params;
        }());
  }

  void remove_template(std::int64_t id) override {
    db_.query("DELETE FROM templates WHERE id = $1", Params().add(id));
  }

  bool insert_photo(const NewPhoto& photo, Millis now) override {
    return db_.query(
                   "INSERT INTO photos (id, original_type, width, height, original, display, thumb, uploaded_at, "
                   "last_named_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8) ON CONFLICT (id) DO NOTHING RETURNING id",
                   Params()
                       .add(photo.id)
                       .add(photo.original_type)
                       .add(photo.width)
                       .add(photo.height)
                       .add(Bytes{photo.original})
                       .add(Bytes{photo.display})
                       .add(Bytes{photo.thumb})
                       .add(now))
               .rows() > 0;
  }

  std::optional<PhotoInfo> photo_info(const std::string& id) override { return find_photo_info(db_, id); }

  void remove_photo(const std::string& id) override {
    db_.query("DELETE FROM photos WHERE id = $1", Params().add(id));
  }

  std::vector<std::string> photo_ids() override {
    const Result r = db_.query("SELECT id FROM photos ORDER BY id");
    std::vector<std::string> ids;
    for (int i = 0; i < r.rows(); ++i) ids.push_back(r.text(i, 0));
    return ids;
  }

  std::vector<std::vector<std::string>> photo_lists() override {
    const Result r =
        db_.query("SELECT photo_urls FROM listings WHERE position(convert_to('\"/photos/', 'UTF8') in photo_urls) > 0");
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < r.rows(); ++i) lists.push_back(Json::parse(r.bytes(i, 0)).get<std::vector<std::string>>());
    return lists;
  }

  void photos_named(const std::vector<std::string>& ids, Millis now) override {
    for (const auto& id : ids) {
      db_.query("UPDATE photos SET last_named_at = $2 WHERE id = $1", Params().add(id).add(now));
    }
  }

  std::size_t remove_photos_unnamed_since(Millis cutoff) override {
    return static_cast<std::size_t>(
        db_.query("DELETE FROM photos WHERE last_named_at < $1", Params().add(cutoff)).affected());
  }

  // Numbers taken inside a savepoint that rolls back are taken back too.
  void in_savepoint(const std::function<void()>& work) override {
    const std::vector<ReferenceDay> taken = reference_days_;
    pg::Savepoint savepoint(db_);
    try {
      work();
    } catch (...) {
      reference_days_ = taken;
      throw;
    }
    savepoint.release();
  }

  std::optional<PalletRecord> pallet(const std::string& code) override {
    const Result r = db_.query("SELECT " + kPalletColumns + " FROM pallets WHERE code = $1 FOR UPDATE",
                               Params().add(Bytes{code}));
    if (r.rows() == 0) return std::nullopt;
    return read_pallet(r, 0);
  }
  void save_pallet(const PalletRecord& p) override {
    db_.query("INSERT INTO pallets (" + kPalletColumns +
                  ") VALUES ($1, $2, $3, $4::bigint, $5, $6, $7::bigint, $8::bigint) ON CONFLICT (code) DO UPDATE "
                  "SET name = $2, supplier = $3, purchased_at = $4::bigint, total_cost = $5, split = $6, "
                  "updated_at = $8::bigint",
              Params()
                  .add(Bytes{p.code})
                  .add_bytes(p.name)
                  .add_bytes(p.supplier)
                  .add(p.purchased_at)
                  .add(p.total_cost)
                  .add(code(p.split))
                  .add(p.created_at)
                  .add(p.updated_at));
  }
  void remove_pallet(const std::string& code) override {
    db_.query("DELETE FROM pallets WHERE code = $1", Params().add(Bytes{code}));
  }

  std::optional<StoredConnection> connection(Marketplace m) override { return postgres::find_connection(db_, m); }
  void save_connection(const StoredConnection& c) override { postgres::save_connection(db_, c); }
  void remove_connection(Marketplace m) override { postgres::remove_connection(db_, m); }
  void save_sync(const Listing& l) override { postgres::save_sync(db_, l); }
  RemoteOperation queue_operation(const NewRemoteOperation& o) override { return postgres::queue_operation(db_, o); }
  std::optional<RemoteOperation> operation(std::int64_t id) override { return postgres::find_operation(db_, id); }
  void save_operation(const RemoteOperation& o) override { postgres::save_operation(db_, o); }
  std::vector<RemoteOperation> claim_operations(Millis now, Millis claimed_until, int limit) override {
    return postgres::claim_operations(db_, now, claimed_until, limit);
  }
  Task add_task(const NewTask& t) override { return postgres::add_task(db_, t); }
  std::optional<Task> task(std::int64_t id) override { return postgres::find_task(db_, id); }
  void save_task(const Task& t) override { postgres::save_task(db_, t); }
  Alert add_alert(const NewAlert& a) override { return postgres::add_alert(db_, a); }
  std::optional<Alert> alert(std::int64_t id) override { return postgres::find_alert(db_, id); }
  void save_alert(const Alert& a) override { postgres::save_alert(db_, a); }
  bool note_order(Marketplace m, const std::string& order_id, std::optional<std::int64_t> listing,
                  Millis now) override {
    return postgres::note_order(db_, m, order_id, listing, now);
  }
  std::optional<std::string> order_of(std::int64_t listing) override { return postgres::order_of(db_, listing); }

  // The day counters this transaction has moved ahead, written once.
  void before_commit() {
    for (const auto& day : reference_days_) {
      if (!day.unsaved) continue;
      db_.query("UPDATE listing_reference_days SET last_sequence = $2 WHERE day = $1",
                Params().add(day.day).add(day.last));
    }
  }

 private:
  // The next number of the day. The day's row stays locked from the first
  // number a transaction takes until it ends, so no other instance can take
  // the same number; the later numbers are counted here and the row is
  // written once, before the commit. An import of thousands of listings on
  // one day would otherwise rewrite the row once per listing, and every
  // version of a row that a transaction writes stays until it ends (the
  // totals had the same trouble: see the fourth migration).
  std::string next_listing_reference(Millis now) {
    const std::string day = compact_day(now);
    for (auto& taken : reference_days_) {
      if (taken.day == day) {
        taken.unsaved = true;
        return listing_reference(now, ++taken.last);
      }
    }
    const Result r = db_.query(
        "INSERT INTO listing_reference_days AS d (day, last_sequence) VALUES ($1, 1) "
        "ON CONFLICT (day) DO UPDATE SET last_sequence = d.last_sequence + 1 RETURNING last_sequence",
        Params().add(day));
    if (r.rows() == 0) throw std::runtime_error("no listing reference sequence returned");
    const std::int64_t number = r.int64(0, 0);
    reference_days_.push_back({day, number, false});
    return listing_reference(now, number);
  }

  Connection& db_;
  std::vector<ReferenceDay> reference_days_;
};

// The transactions open on this thread, one per store at most.
struct OpenTransaction {
  const PostgresStore* store;
  PostgresTransaction* transaction;
};
thread_local std::vector<OpenTransaction> open_transactions;

PostgresTransaction* open_transaction_of(const PostgresStore* store) {
  for (const auto& open : open_transactions) {
    if (open.store == store) return open.transaction;
  }
  return nullptr;
}

}  // namespace

PostgresStore::PostgresStore(const std::string& uri, int connections) : pool_(uri, connections) {
  auto lease = pool_.acquire();
  postgres::migrate(*lease);
}

PostgresStore::~PostgresStore() = default;

Connection* PostgresStore::current() {
  PostgresTransaction* open = open_transaction_of(this);
  return open ? &open->connection() : nullptr;
}

// A pooled connection whose server went away (a restart, a failover, an
// administrator ending it) fails on its next use. Reads change nothing, so
// one that failed that way runs once more, on a new connection.
template <typename Work>
auto PostgresStore::read(Work&& work) {
  if (Connection* db = current()) return work(*db);
  for (int attempt = 1;; ++attempt) {
    auto lease = pool_.acquire();
    try {
      return work(*lease);
    } catch (const pg::Error&) {
      if (!lease->broken() || attempt >= 2) throw;
    }
  }
}

template <typename Work>
auto PostgresStore::read_snapshot(Work&& work) {
  if (Connection* db = current()) return work(*db);
  for (int attempt = 1;; ++attempt) {
    auto lease = pool_.acquire();
    try {
      pg::Transaction snapshot(*lease, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
      auto result = work(*lease);
      snapshot.commit();
      return result;
    } catch (const pg::Error&) {
      if (!lease->broken() || attempt >= 2) throw;
    }
  }
}


void PostgresStore::write(const std::function<void(StoreTransaction&)>& work) {
  if (PostgresTransaction* open = open_transaction_of(this)) {
    work(*open);
    return;
  }
  for (int attempt = 1;; ++attempt) {
    auto lease = pool_.acquire();
    bool started = false;
    try {
      pg::Transaction transaction(*lease);
      lease->query(kWriteLock);
      started = true;
      PostgresTransaction tx(*lease);
      open_transactions.push_back({this, &tx});
      struct Leave {
        const PostgresStore* store;
        ~Leave() {
          for (auto it = open_transactions.begin(); it != open_transactions.end(); ++it) {
            if (it->store == store) {
              open_transactions.erase(it);
              break;
            }
          }
        }
      } leave{this};
      work(tx);
      tx.before_commit();
      transaction.commit();
      return;
    } catch (const pg::Error& e) {
      // The lock rules out deadlocks among our own writers; anything else
      // that the server asks to retry (another client's locks) gets a few
      // more tries before it is a failure. A link found dead before the
      // work began is replaced; after, the outcome is unknown (the COMMIT
      // may have arrived) and the failure stands.
      const bool dead_before_work = !started && lease->broken();
      if (!(e.retryable() || dead_before_work) || attempt >= 3) throw;
    }
  }
}

std::string PostgresStore::integrity_check() {
  return read([&](Connection& db) -> std::string {
    const Result r = db.query(
        "WITH totals AS (SELECT status, marketplace, condition, listings, price_micros FROM listing_totals "
        "                WHERE listings <> 0 OR price_micros <> 0), "
        "     recount AS (SELECT status, marketplace, condition, count(*) AS listings, "
        "                        sum(pw_micros(price)) AS price_micros FROM listings "
        "                 GROUP BY status, marketplace, condition), "
        "     sales AS (SELECT day, marketplace, sales, revenue_micros, selling_millis FROM daily_sales "
        "               WHERE sales <> 0 OR revenue_micros <> 0 OR selling_millis <> 0), "
        "     resales AS (SELECT sold_at / 86400000 AS day, marketplace, count(*) AS sales, "
        "                        sum(pw_micros(sold_price)) AS revenue_micros, "
        "                        sum(sold_at - coalesce(first_published_at, created_at)) AS selling_millis "
        "                 FROM listings WHERE sold_at IS NOT NULL GROUP BY 1, 2) "
        "SELECT (SELECT count(*) FROM ((TABLE totals EXCEPT TABLE recount) UNION ALL "
        "                              (TABLE recount EXCEPT TABLE totals)) d), "
        "       (SELECT count(*) FROM ((TABLE sales EXCEPT TABLE resales) UNION ALL "
        "                              (TABLE resales EXCEPT TABLE sales)) d)");
    const std::int64_t listing_rows = r.int64(0, 0);
    const std::int64_t sale_rows = r.int64(0, 1);
    if (listing_rows == 0 && sale_rows == 0) return "ok";
    return "the running totals differ from a recount: " + std::to_string(listing_rows) + " listing rows, " +
           std::to_string(sale_rows) + " sales rows";
  });
}

// Listings

std::vector<Listing> PostgresStore::listings(const ListingFilter& filter) {
  return read([&](Connection& db) {
    Params params;
    if (filter.marketplace) params.add(code(*filter.marketplace));
    if (filter.status) params.add(code(*filter.status));
    if (filter.pwid) params.add(Bytes{*filter.pwid});
    params.add(filter.limit);  // NULL: no limit
    return read_listings(db.query(
        listing_query(filter.marketplace.has_value(), filter.status.has_value(), filter.pwid.has_value()), params));
  });
}

std::optional<Listing> PostgresStore::listing(std::int64_t id) {
  return read([&](Connection& db) { return find_listing(db, id); });
}

std::optional<Listing> PostgresStore::listing_by_reference(const std::string& listing_id) {
  return read([&](Connection& db) -> std::optional<Listing> {
    const Result r = db.query(select_listings<" WHERE listing_id = $1">(), Params().add(listing_id));
    if (r.rows() == 0) return std::nullopt;
    return read_listing(r, 0);
  });
}

std::optional<PhotoFile> PostgresStore::photo(const std::string& id, PhotoSize size) {
  return read([&](Connection& db) -> std::optional<PhotoFile> {
    const char* sql = size == PhotoSize::Original ? "SELECT original_type, original FROM photos WHERE id = $1"
                      : size == PhotoSize::Thumb  ? "SELECT 'image/webp', thumb FROM photos WHERE id = $1"
                                                  : "SELECT 'image/webp', display FROM photos WHERE id = $1";
    const Result r = db.query(sql, Params().add(id));
    if (r.rows() == 0) return std::nullopt;
    return PhotoFile{r.text(0, 0), r.bytes(0, 1)};
  });
}

std::vector<ListingEvent> PostgresStore::history(std::int64_t id) {
  return read_snapshot([&](Connection& db) {
    if (!find_listing(db, id)) throw not_found("Listing not found");
    const Result r =
        db.query("SELECT at, event, detail FROM listing_events WHERE listing = $1 ORDER BY at, id", Params().add(id));
    std::vector<ListingEvent> events;
    for (int i = 0; i < r.rows(); ++i) {
      events.push_back({r.int64(i, 0), postgres::stored_code<ListingEventKind>(r, i, 1), r.optional_bytes(i, 2)});
    }
    return events;
  });
}

FeeRates PostgresStore::fee_rates() {
  return read([&](Connection& db) { return load_fee_rates(db); });
}

Settings PostgresStore::settings() {
  return read([&](Connection& db) { return load_settings(db); });
}

// Templates

std::vector<ListingTemplate> PostgresStore::templates(std::optional<Marketplace> marketplace) {
  return read([&](Connection& db) {
    const Result r = marketplace ? db.query("SELECT " PW_TEMPLATE_COLUMNS
                                            " FROM templates WHERE marketplace = $1 ORDER BY id",
                                            Params().add(code(*marketplace)))
                                 : db.query("SELECT " PW_TEMPLATE_COLUMNS " FROM templates ORDER BY id");
    std::vector<ListingTemplate> found;
    for (int i = 0; i < r.rows(); ++i) found.push_back(read_template(r, i));
    return found;
  });
}

std::optional<ListingTemplate> PostgresStore::listing_template(std::int64_t id) {
  return read([&](Connection& db) { return find_template(db, id); });
}

// Statistics

// A dashboard asks for the overview far more often than the listings
// change, and the statement costs the server about half a millisecond: the
// last one read is answered again while the listings' version and the day
// stay the same, which costs one small query. Inside a transaction of
// several writes the store reads afresh and keeps nothing: its own changes
// are not counted in the version until it commits.
OverviewStats PostgresStore::overview(Millis now) {
  const Millis today = day_start(now);
  return read([&](Connection& db) {
    if (current()) return postgres::query_overview(db, today).stats;
    const std::int64_t version = db.query("SELECT version FROM listings_version").int64(0, 0);
    std::shared_ptr<const CachedOverview> cached;
    {
      std::lock_guard lock(overview_mutex_);
      cached = overview_;
    }
    if (cached && cached->version == version && cached->today == today) return cached->stats;
    postgres::VersionedOverview fresh = postgres::query_overview(db, today);
    auto kept = std::make_shared<const CachedOverview>(CachedOverview{fresh.version, today, fresh.stats});
    std::lock_guard lock(overview_mutex_);
    // Of two readers, the one that read the older version keeps nothing.
    if (!overview_ || overview_->version <= kept->version) overview_ = std::move(kept);
    return std::move(fresh.stats);
  });
}

std::vector<MarketplaceMetrics> PostgresStore::marketplace_metrics() {
  return read([&](Connection& db) { return postgres::query_marketplace_metrics(db); });
}

std::vector<RevenueDay> PostgresStore::revenue(int days, Millis now) {
  return read([&](Connection& db) { return postgres::query_revenue(db, days, now); });
}

bool PostgresStore::empty() {
  return read([&](Connection& db) {
    return db.query("SELECT NOT EXISTS (SELECT 1 FROM listings) AND NOT EXISTS (SELECT 1 FROM templates)")
        .boolean(0, 0);
  });
}

std::shared_ptr<const ProfitBook> PostgresStore::profit_book() {
  return read_snapshot([&](Connection& db) { return read_profit_book(db); });
}

// Marketplace connections

std::vector<StoredConnection> PostgresStore::connections() {
  return read([&](Connection& db) { return postgres::all_connections(db); });
}

std::vector<RemoteOperation> PostgresStore::operations(const OperationFilter& filter) {
  return read([&](Connection& db) { return postgres::find_operations(db, filter); });
}

std::array<OperationCounts, code_count<Marketplace>()> PostgresStore::operation_counts() {
  return read([&](Connection& db) { return postgres::count_operations(db); });
}

std::vector<Task> PostgresStore::open_tasks() {
  return read([&](Connection& db) { return postgres::open_tasks(db); });
}

std::vector<Alert> PostgresStore::open_alerts() {
  return read([&](Connection& db) { return postgres::open_alerts(db); });
}

bool PostgresStore::exclusively(const std::string& key, const std::function<void()>& work) {
  // A session advisory lock, held by one pooled connection while `work`
  // runs: every instance on this database sees it, and the server lets it
  // go should this process die.
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same key, the same lock, in every instance
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  const auto lock_key = static_cast<std::int64_t>(hash);
  auto lease = pool_.acquire();
  if (!lease->query("SELECT pg_try_advisory_lock($1::bigint)", Params().add(lock_key)).boolean(0, 0)) return false;
  struct Unlock {
    Connection& db;
    std::int64_t key;
    ~Unlock() {
      try {
        db.query("SELECT pg_advisory_unlock($1::bigint)", Params().add(key));
      } catch (const std::exception&) {
        // A broken link has let the lock go with it.
      }
    }
  } unlock{*lease, lock_key};
  work();
  return true;
}

}  // namespace pw
