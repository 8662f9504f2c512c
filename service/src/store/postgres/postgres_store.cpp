#include "store/postgres/postgres_store.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "records/errors.h"
#include "records/time_text.h"
#include "rules/lifecycle.h"
#include "store/postgres/migrations.h"

namespace pw {

namespace {

using pg::Bytes;
using pg::Connection;
using pg::Params;
using pg::Result;

// Every write takes this transaction-scoped lock first (see postgres_store.h).
constexpr const char* kWriteLock = "SELECT pg_advisory_xact_lock(80757002)";

template <typename E>
E stored_code(const Result& r, int row, int column) {
  const std::string text = r.text(row, column);
  if (auto value = parse_code<E>(text)) return *value;
  throw std::runtime_error("the store holds an unknown " + std::string(Codes<E>::what) + " code: " + text);
}

template <typename E>
std::optional<E> stored_optional_code(const Result& r, int row, int column) {
  if (r.is_null(row, column)) return std::nullopt;
  return stored_code<E>(r, row, column);
}

template <typename E>
std::optional<std::string_view> optional_code(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return code(*value);
}

#define PW_LISTING_COLUMNS                                                                           \
  "id, listing_id, pwid, internal_pallet_id, marketplace, title, price, original_price, condition, " \
  "status, format, views, watchers, sold_price, sold_to, photo_urls, external_url, created_at, "     \
  "updated_at, sold_at, description"

Listing read_listing(const Result& r, int row) {
  Listing l;
  l.id = r.int64(row, 0);
  l.listing_id = r.text(row, 1);
  l.pwid = r.bytes(row, 2);
  l.internal_pallet_id = r.optional_bytes(row, 3);
  l.marketplace = stored_code<Marketplace>(r, row, 4);
  l.title = r.bytes(row, 5);
  l.price = r.real(row, 6);
  l.original_price = r.optional_real(row, 7);
  l.condition = stored_code<ItemCondition>(r, row, 8);
  l.status = stored_code<ListingStatus>(r, row, 9);
  l.format = stored_code<ListingFormat>(r, row, 10);
  l.views = r.int64(row, 11);
  l.watchers = r.optional_int64(row, 12);
  l.sold_price = r.optional_real(row, 13);
  l.sold_to = r.optional_bytes(row, 14);
  if (auto urls = r.optional_bytes(row, 15)) l.photo_urls = Json::parse(*urls).get<std::vector<std::string>>();
  l.external_url = r.optional_bytes(row, 16);
  l.created_at = r.int64(row, 17);
  l.updated_at = r.int64(row, 18);
  l.sold_at = r.optional_int64(row, 19);
  l.description = r.optional_bytes(row, 20);
  return l;
}

std::vector<Listing> read_listings(const Result& r) {
  std::vector<Listing> found;
  found.reserve(static_cast<std::size_t>(r.rows()));
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_listing(r, i));
  return found;
}

std::optional<std::string> photo_urls_text(const std::optional<std::vector<std::string>>& urls) {
  if (!urls) return std::nullopt;
  return Json(*urls).dump();
}

// The listing queries for each combination of filters, fixed text with the
// values as parameters numbered in the order they are given.
const std::string& listing_query(bool marketplace, bool status, bool pwid) {
  static const std::array<std::string, 8> queries = [] {
    std::array<std::string, 8> built;
    for (int i = 0; i < 8; ++i) {
      std::string sql = "SELECT " PW_LISTING_COLUMNS " FROM listings WHERE true";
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
  const Result r = db.query(for_update ? "SELECT " PW_LISTING_COLUMNS " FROM listings WHERE id = $1 FOR UPDATE"
                                       : "SELECT " PW_LISTING_COLUMNS " FROM listings WHERE id = $1",
                            Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_listing(r, 0);
}

// The listing a change starts from, its row locked until the transaction ends.
Listing locked_listing(Connection& db, std::int64_t id) {
  auto found = find_listing(db, id, true);
  if (!found) throw not_found("Listing not found");
  return *found;
}

Listing existing_listing(Connection& db, std::int64_t id) {
  auto found = find_listing(db, id);
  if (!found) throw not_found("Listing not found");
  return *found;
}

// Every listing of the item, in id order, each row locked: of two sales of
// one item (even through two service instances) the second waits here and
// then sees what the first did.
std::vector<Listing> locked_item(Connection& db, const std::string& pwid) {
  return read_listings(db.query("SELECT " PW_LISTING_COLUMNS " FROM listings WHERE pwid = $1 ORDER BY id FOR UPDATE",
                                Params().add(Bytes{pwid})));
}

void record_event(Connection& db, std::int64_t listing, const ListingEvent& event) {
  db.query("INSERT INTO listing_events (listing, at, event, detail) VALUES ($1, $2, $3, $4)",
           Params().add(listing).add(event.at).add(code(event.event)).add_bytes(event.detail));
}

// The members of a listing as save() writes them, $1 to $20.
Params listing_params(const ListingWrite& w) {
  const Listing& l = w.listing;
  Params params;
  params.add(l.id)
      .add(Bytes{l.pwid})
      .add_bytes(l.internal_pallet_id)
      .add(code(l.marketplace))
      .add(Bytes{l.title})
      .add(l.price)
      .add(l.original_price)
      .add(code(l.condition))
      .add(code(l.status))
      .add(code(l.format))
      .add(l.views)
      .add(l.watchers)
      .add(l.sold_price)
      .add_bytes(l.sold_to)
      .add(l.sold_at)
      .add_bytes(photo_urls_text(l.photo_urls))
      .add_bytes(l.external_url)
      .add(l.updated_at);
  // A publish sets the published times; anything else keeps them.
  if (w.publishes) {
    params.add(w.event.at);
  } else {
    params.add_null();
  }
  params.add_bytes(l.description);
  return params;
}

// Saves what a rule decided: the listing and its history entry in one
// statement (one round trip, which is most of a change's time), its price
// history row, and for a publish the published times. Answers the listing
// as stored.
Listing save(Connection& db, const ListingWrite& w) {
  const Listing& l = w.listing;
  Params params = listing_params(w);
  params.add(w.event.at).add(code(w.event.event)).add_bytes(w.event.detail);
  const Result r = db.query(
      "WITH saved AS (UPDATE listings SET pwid = $2, internal_pallet_id = $3, marketplace = $4, title = $5, "
      "price = $6, original_price = $7, condition = $8, status = $9, format = $10, views = $11, watchers = $12, "
      "sold_price = $13, sold_to = $14, sold_at = $15, photo_urls = $16, external_url = $17, updated_at = $18, "
      "published_at = coalesce($19::bigint, published_at), "
      "first_published_at = coalesce(first_published_at, $19::bigint), description = $20 WHERE id = $1 "
      "RETURNING " PW_LISTING_COLUMNS "), "
      "event AS (INSERT INTO listing_events (listing, at, event, detail) SELECT id, $21, $22, $23 FROM saved) "
      "SELECT " PW_LISTING_COLUMNS " FROM saved",
      params);
  if (r.rows() == 0) throw not_found("Listing not found");
  if (w.price_change) {
    db.query(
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

// The numbers of one day that a transaction has taken so far.
struct ReferenceDay {
  std::string day;
  std::int64_t last = 0;
  bool unsaved = false;  // `last` is ahead of the day's row
};

// A transaction of several writes (in_one_transaction), open on this thread.
struct OpenTransaction {
  const PostgresStore* store;
  Connection* connection;
  // An import of thousands of listings on one day would otherwise rewrite
  // the day's counter row once per listing, and every version of a row that
  // a transaction writes stays until it ends (the totals had the same
  // trouble: see the fourth migration).
  std::vector<ReferenceDay> reference_days;
};
thread_local std::vector<OpenTransaction> open_transactions;

OpenTransaction* open_transaction_on(const Connection& db) {
  for (auto& open : open_transactions) {
    if (open.connection == &db) return &open;
  }
  return nullptr;
}

// The next number of the day. The day's row stays locked from the first
// number a transaction takes until it ends, so no other instance can take
// the same number; inside a transaction of several writes the later numbers
// are counted here and the row is written once, before the commit.
std::string next_listing_reference(Connection& db, Millis now) {
  const std::string day = compact_day(now);
  OpenTransaction* open = open_transaction_on(db);
  if (open) {
    for (auto& taken : open->reference_days) {
      if (taken.day == day) {
        taken.unsaved = true;
        return listing_reference(now, ++taken.last);
      }
    }
  }
  const Result r = db.query(
      "INSERT INTO listing_reference_days AS d (day, last_sequence) VALUES ($1, 1) "
      "ON CONFLICT (day) DO UPDATE SET last_sequence = d.last_sequence + 1 RETURNING last_sequence",
      Params().add(day));
  if (r.rows() == 0) throw std::runtime_error("no listing reference sequence returned");
  const std::int64_t number = r.int64(0, 0);
  if (open) open->reference_days.push_back({day, number, false});
  return listing_reference(now, number);
}

void save_reference_days(Connection& db, const OpenTransaction& open) {
  for (const auto& taken : open.reference_days) {
    if (!taken.unsaved) continue;
    db.query("UPDATE listing_reference_days SET last_sequence = $2 WHERE day = $1",
             Params().add(taken.day).add(taken.last));
  }
}

// A new draft with `created` as its first history entry, in one statement;
// answers it as stored.
Listing insert_listing(Connection& db, const NewListing& n, const ListingEvent& created) {
  const std::string reference = next_listing_reference(db, created.at);
  const Result r = db.query(
      "WITH inserted AS (INSERT INTO listings (listing_id, pwid, internal_pallet_id, marketplace, title, price, "
      "original_price, condition, status, format, views, watchers, photo_urls, external_url, created_at, "
      "updated_at, description) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'DRAFT', $9, $10, $11, $12, $13, $14, $14, $15) "
      "RETURNING " PW_LISTING_COLUMNS "), "
      "event AS (INSERT INTO listing_events (listing, at, event, detail) SELECT id, $14, $16, $17 FROM inserted) "
      "SELECT " PW_LISTING_COLUMNS " FROM inserted",
      Params()
          .add(reference)
          .add(Bytes{n.pwid})
          .add_bytes(n.internal_pallet_id)
          .add(code(n.marketplace))
          .add(Bytes{n.title})
          .add(n.price)
          .add(n.original_price)
          .add(code(n.condition))
          .add(code(n.format))
          .add(n.views)
          .add(n.watchers)
          .add_bytes(photo_urls_text(n.photo_urls))
          .add_bytes(n.external_url)
          .add(created.at)
          .add_bytes(n.description)
          .add(code(created.event))
          .add_bytes(created.detail));
  return read_listing(r, 0);
}

#define PW_SETTINGS_COLUMNS                                                                             \
  "new_sale, price_change, low_stock, daily_report, weekly_report, auto_relist, auto_price_reduction, " \
  "cross_post, inventory_sync"

Settings load_settings(Connection& db) {
  const Result r = db.query("SELECT " PW_SETTINGS_COLUMNS " FROM settings WHERE id = 1");
  Settings s;
  if (r.rows() == 0) return s;
  s.notifications.new_sale = r.boolean(0, 0);
  s.notifications.price_change = r.boolean(0, 1);
  s.notifications.low_stock = r.boolean(0, 2);
  s.notifications.daily_report = r.boolean(0, 3);
  s.notifications.weekly_report = r.boolean(0, 4);
  s.automation.auto_relist = r.boolean(0, 5);
  s.automation.auto_price_reduction = r.boolean(0, 6);
  s.automation.cross_post = r.boolean(0, 7);
  s.automation.inventory_sync = r.boolean(0, 8);
  return s;
}

#define PW_TEMPLATE_COLUMNS                                                                                  \
  "id, name, marketplace, title_template, description_template, default_shipping_price, "                    \
  "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, " \
  "created_at, updated_at"

ListingTemplate read_template(const Result& r, int row) {
  ListingTemplate t;
  t.id = r.int64(row, 0);
  t.name = r.bytes(row, 1);
  t.marketplace = stored_code<Marketplace>(r, row, 2);
  t.title_template = r.bytes(row, 3);
  t.description_template = r.bytes(row, 4);
  t.default_shipping_price = r.optional_real(row, 5);
  t.default_handling_time = r.optional_int64(row, 6);
  t.default_format = stored_optional_code<ListingFormat>(r, row, 7);
  t.default_condition = stored_optional_code<ItemCondition>(r, row, 8);
  if (!r.is_null(row, 9)) t.best_offer_enabled = r.boolean(row, 9);
  t.is_active = r.boolean(row, 10);
  t.category_name = r.optional_bytes(row, 11);
  t.created_at = r.int64(row, 12);
  t.updated_at = r.int64(row, 13);
  return t;
}

std::optional<ListingTemplate> find_template(Connection& db, std::int64_t id, bool for_update = false) {
  const Result r = db.query(for_update ? "SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = $1 FOR UPDATE"
                                       : "SELECT " PW_TEMPLATE_COLUMNS " FROM templates WHERE id = $1",
                            Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_template(r, 0);
}

ListingTemplate existing_template(Connection& db, std::int64_t id, bool for_update = false) {
  auto found = find_template(db, id, for_update);
  if (!found) throw not_found("Template not found");
  return *found;
}

void store_template(Connection& db, const ListingTemplate& t) {
  db.query(
      "UPDATE templates SET name = $2, marketplace = $3, title_template = $4, description_template = $5, "
      "default_shipping_price = $6, default_handling_time = $7, default_format = $8, default_condition = $9, "
      "best_offer_enabled = $10, is_active = $11, category_name = $12, updated_at = $13 WHERE id = $1",
      Params()
          .add(t.id)
          .add(Bytes{t.name})
          .add(code(t.marketplace))
          .add(Bytes{t.title_template})
          .add(Bytes{t.description_template})
          .add(t.default_shipping_price)
          .add(t.default_handling_time)
          .add(optional_code(t.default_format))
          .add(optional_code(t.default_condition))
          .add(t.best_offer_enabled)
          .add(t.is_active)
          .add_bytes(t.category_name)
          .add(t.updated_at));
}

}  // namespace

PostgresStore::PostgresStore(const std::string& uri, int connections) : pool_(uri, connections) {
  auto lease = pool_.acquire();
  postgres::migrate(*lease);
}

PostgresStore::~PostgresStore() = default;

Connection* PostgresStore::current() {
  for (const auto& open : open_transactions) {
    if (open.store == this) return open.connection;
  }
  return nullptr;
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

template <typename Work>
auto PostgresStore::write(Work&& work) {
  if (Connection* db = current()) return work(*db);
  for (int attempt = 1;; ++attempt) {
    auto lease = pool_.acquire();
    bool started = false;
    try {
      pg::Transaction tx(*lease);
      lease->query(kWriteLock);
      started = true;
      auto result = work(*lease);
      tx.commit();
      return result;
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

void PostgresStore::in_one_transaction(const std::function<void()>& work) {
  if (current()) {
    work();
    return;
  }
  for (int attempt = 1;; ++attempt) {
    auto lease = pool_.acquire();
    std::optional<pg::Transaction> tx;
    try {
      tx.emplace(*lease);
      lease->query(kWriteLock);
    } catch (const pg::Error&) {
      // A dead link, found before any work: once more on a new one.
      if (!lease->broken() || attempt >= 2) throw;
      continue;
    }
    open_transactions.push_back({this, &*lease, {}});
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
    work();
    save_reference_days(*lease, *open_transaction_on(*lease));
    tx->commit();
    return;
  }
}

void PostgresStore::in_savepoint(const std::function<void()>& work) {
  Connection* db = current();
  if (!db) {
    in_one_transaction(work);
    return;
  }
  // Numbers taken inside a savepoint that rolls back are taken back too.
  const std::vector<ReferenceDay> reference_days = open_transaction_on(*db)->reference_days;
  pg::Savepoint savepoint(*db);
  try {
    work();
  } catch (...) {
    open_transaction_on(*db)->reference_days = reference_days;
    throw;
  }
  savepoint.release();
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
    const Result r =
        db.query("SELECT " PW_LISTING_COLUMNS " FROM listings WHERE listing_id = $1", Params().add(listing_id));
    if (r.rows() == 0) return std::nullopt;
    return read_listing(r, 0);
  });
}

Listing PostgresStore::create_listing(const NewListing& n, Millis now) {
  return write([&](Connection& db) {
    return insert_listing(db, n, {now, ListingEventKind::Created, std::nullopt});
  });
}

Listing PostgresStore::update_listing(std::int64_t id, const ListingChanges& changes, Millis now) {
  return write([&](Connection& db) {
    return save(db, edit_listing(locked_listing(db, id), changes, now));
  });
}

Listing PostgresStore::delete_listing(std::int64_t id) {
  return write([&](Connection& db) {
    Listing l = locked_listing(db, id);
    db.query("DELETE FROM listings WHERE id = $1", Params().add(id));
    return l;
  });
}

Listing PostgresStore::apply(std::int64_t id, ListingAction action, Millis now, const std::optional<Sale>& sale) {
  if (action == ListingAction::MarkSold) {
    if (!sale) throw std::logic_error("marking a listing sold needs the sale");
    return mark_sold(id, *sale, now).listing;
  }
  return write([&](Connection& db) {
    return save(db, apply_action(locked_listing(db, id), action, now));
  });
}

SaleOutcome PostgresStore::mark_sold(std::int64_t id, const Sale& sale, Millis now) {
  return write([&](Connection& db) {
    // Lock the whole item before looking at the listing's status; a pwid
    // changed in between is read again under the locks.
    std::string pwid = existing_listing(db, id).pwid;
    std::vector<Listing> item = locked_item(db, pwid);
    Listing listing = locked_listing(db, id);
    while (listing.pwid != pwid) {
      pwid = listing.pwid;
      item = locked_item(db, pwid);
      listing = locked_listing(db, id);
    }
    const ListingWrite sold = sell_listing(listing, sale, now);
    SaleOutcome outcome;
    outcome.listing = save(db, sold);
    for (const ListingWrite& ended : siblings_ended_by_sale(sold.listing, item, load_settings(db), now)) {
      save(db, ended);
      outcome.ended_listing_ids.push_back(ended.listing.id);
    }
    return outcome;
  });
}

Listing PostgresStore::change_price(std::int64_t id, const PriceChange& change, Millis now) {
  return write([&](Connection& db) {
    return save(db, reprice_listing(locked_listing(db, id), change, now));
  });
}

std::vector<Listing> PostgresStore::cross_list(std::int64_t id, const std::vector<Marketplace>& marketplaces,
                                               Millis now) {
  return write([&](Connection& db) {
    const Listing source = locked_listing(db, id);
    const CrossListing plan = cross_list_listing(source, marketplaces, locked_item(db, source.pwid), now);
    std::vector<Listing> copies;
    for (const NewListing& copy : plan.copies) {
      copies.push_back(insert_listing(db, copy, plan.copy_event));
    }
    record_event(db, id, plan.source_event);
    return copies;
  });
}

std::vector<ListingEvent> PostgresStore::history(std::int64_t id) {
  return read_snapshot([&](Connection& db) {
    existing_listing(db, id);
    const Result r =
        db.query("SELECT at, event, detail FROM listing_events WHERE listing = $1 ORDER BY at, id", Params().add(id));
    std::vector<ListingEvent> events;
    for (int i = 0; i < r.rows(); ++i) {
      events.push_back({r.int64(i, 0), stored_code<ListingEventKind>(r, i, 1), r.optional_bytes(i, 2)});
    }
    return events;
  });
}

Settings PostgresStore::settings() {
  return read([&](Connection& db) { return load_settings(db); });
}

Settings PostgresStore::save_settings(const Settings& s) {
  return write([&](Connection& db) {
    db.query("INSERT INTO settings (id, " PW_SETTINGS_COLUMNS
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
    return load_settings(db);
  });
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

ListingTemplate PostgresStore::create_template(const NewTemplate& t, Millis now) {
  return write([&](Connection& db) {
    const Result r = db.query(
        "INSERT INTO templates (name, marketplace, title_template, description_template, default_shipping_price, "
        "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, "
        "created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $12) RETURNING id",
        Params()
            .add(Bytes{t.name})
            .add(code(t.marketplace))
            .add(Bytes{t.title_template})
            .add(Bytes{t.description_template})
            .add(t.default_shipping_price)
            .add(t.default_handling_time)
            .add(optional_code(t.default_format))
            .add(optional_code(t.default_condition))
            .add(t.best_offer_enabled)
            .add(t.is_active)
            .add_bytes(t.category_name)
            .add(now));
    return existing_template(db, r.int64(0, 0));
  });
}

ListingTemplate PostgresStore::update_template(std::int64_t id, const TemplateChanges& changes, Millis now) {
  return write([&](Connection& db) {
    store_template(db, edit_template(existing_template(db, id, true), changes, now));
    return existing_template(db, id);
  });
}

ListingTemplate PostgresStore::delete_template(std::int64_t id) {
  return write([&](Connection& db) {
    ListingTemplate t = existing_template(db, id, true);
    db.query("DELETE FROM templates WHERE id = $1", Params().add(id));
    return t;
  });
}

ListingTemplate PostgresStore::toggle_template(std::int64_t id, Millis now) {
  return write([&](Connection& db) {
    store_template(db, toggle_template_active(existing_template(db, id, true), now));
    return existing_template(db, id);
  });
}

// Statistics

// A statement's columns where a row carries no listing.
#define PW_NO_LISTING                                                                                       \
  "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, " \
  "NULL, NULL, NULL, NULL"

namespace {

// The overview in one statement, so one round trip and one snapshot: the
// round trips, not the server's work, were most of its time. Each row says
// which part it belongs to (column 21) and its place there (column 22):
//   0  the sales figures and today's counts, one row
//   1  the listing counts by status, by marketplace, by condition and overall
//   2  the newest listings, in the listing columns (0-20)
//   3  the latest sales, in the listing columns they need
// Row 0 also carries the version of the listings it was read at (column 33).
struct VersionedOverview {
  std::int64_t version = 0;
  OverviewStats stats;
};

VersionedOverview read_overview(Connection& db, Millis today) {
  VersionedOverview read;
  OverviewStats& s = read.stats;
  const Millis tomorrow = today + kMillisPerDay;
  const Result r = db.query(
      "WITH recent AS (SELECT " PW_LISTING_COLUMNS " FROM listings ORDER BY created_at DESC, id DESC LIMIT 10), "
      "     sales AS (SELECT id, listing_id, title, marketplace, sold_price, sold_to, sold_at FROM listings "
      "               WHERE sold_at IS NOT NULL ORDER BY sold_at DESC, id DESC LIMIT 10) "
      "SELECT " PW_LISTING_COLUMNS ", 2 AS part, row_number() OVER (ORDER BY created_at DESC, id DESC) AS ord, "
      "       NULL::text, NULL::text, NULL::text, NULL::numeric, NULL::numeric, NULL::numeric, NULL::numeric, "
      "       NULL::numeric, NULL::bigint, NULL::bigint, NULL::bigint "
      "FROM recent "
      "UNION ALL "
      "SELECT id, listing_id, NULL, NULL, marketplace, title, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      "       sold_price, sold_to, NULL, NULL, NULL, NULL, sold_at, NULL, "
      "       3, row_number() OVER (ORDER BY sold_at DESC, id DESC), "
      "       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
      "FROM sales "
      "UNION ALL "
      "SELECT " PW_NO_LISTING ", 1, 0, status, marketplace, condition, coalesce(sum(listings), 0), "
      "       coalesce(sum(price_micros), 0), NULL, NULL, NULL, NULL, NULL, NULL "
      "FROM listing_totals WHERE listings <> 0 "
      "GROUP BY GROUPING SETS ((status), (marketplace), (condition), ()) "
      "UNION ALL "
      "SELECT " PW_NO_LISTING ", 0, 0, NULL, NULL, NULL, coalesce(sum(sales), 0), "
      "       coalesce(sum(revenue_micros), 0), coalesce(sum(selling_millis), 0), "
      "       coalesce(sum(sales) FILTER (WHERE day = $1), 0), "
      "       coalesce(sum(revenue_micros) FILTER (WHERE day = $1), 0), "
      "       (SELECT count(*) FROM listings WHERE created_at >= $2 AND created_at < $3), "
      "       (SELECT count(*) FROM listings WHERE published_at >= $2 AND published_at < $3), "
      "       (SELECT version FROM listings_version) "
      "FROM daily_sales "
      "ORDER BY part, ord",
      Params().add(today / kMillisPerDay).add(today).add(tomorrow));

  double price_micros = 0;
  for (int i = 0; i < r.rows(); ++i) {
    switch (r.int64(i, 21)) {
      case 0: {
        const double sales = r.real(i, 26);
        s.total_revenue = dollars_from_micros(r.real(i, 27));
        s.average_days_to_sell = average_days_to_sell(r.real(i, 28), sales);
        s.sold_today = static_cast<std::int64_t>(r.real(i, 29));
        s.revenue_today = dollars_from_micros(r.real(i, 30));
        s.listings_created_today = r.int64(i, 31);
        s.listings_published_today = r.int64(i, 32);
        read.version = r.int64(i, 33);
        break;
      }
      case 1: {
        const std::int64_t n = r.int64(i, 26);
        if (!r.is_null(i, 23)) {
          s.by_status[static_cast<std::size_t>(stored_code<ListingStatus>(r, i, 23))] += n;
        } else if (!r.is_null(i, 24)) {
          s.by_marketplace[static_cast<std::size_t>(stored_code<Marketplace>(r, i, 24))] += n;
        } else if (!r.is_null(i, 25)) {
          s.by_condition[static_cast<std::size_t>(stored_code<ItemCondition>(r, i, 25))] += n;
        } else {
          // The exact sum of whole millionths, as the embedded store
          // sums them, read as a double once.
          s.total_listings = n;
          price_micros = r.real(i, 27);
        }
        break;
      }
      case 2:
        s.recent_listings.push_back(read_listing(r, i));
        break;
      case 3: {
        SaleSummary sale;
        sale.id = r.int64(i, 0);
        sale.listing_id = r.text(i, 1);
        sale.title = r.bytes(i, 5);
        sale.marketplace = stored_code<Marketplace>(r, i, 4);
        sale.sold_price = r.real(i, 13);
        sale.sold_to = r.optional_bytes(i, 14);
        sale.sold_at = r.int64(i, 19);
        s.recent_sales.push_back(std::move(sale));
        break;
      }
      default:
        throw std::logic_error("the overview statement answered a row of no known part");
    }
  }
  s.total_active = s.by_status[static_cast<std::size_t>(ListingStatus::Active)];
  s.total_sold = s.by_status[static_cast<std::size_t>(ListingStatus::Sold)];
  s.average_price = average_price(price_micros, static_cast<double>(s.total_listings));
  return read;
}

}  // namespace

// A dashboard asks for the overview far more often than the listings
// change, and the statement costs the server about half a millisecond: the
// last one read is answered again while the listings' version and the day
// stay the same, which costs one small query. Inside a transaction of
// several writes the store reads afresh and keeps nothing: its own changes
// are not counted in the version until it commits.
OverviewStats PostgresStore::overview(Millis now) {
  const Millis today = day_start(now);
  return read([&](Connection& db) {
    if (current()) return read_overview(db, today).stats;
    const std::int64_t version = db.query("SELECT version FROM listings_version").int64(0, 0);
    std::shared_ptr<const CachedOverview> cached;
    {
      std::lock_guard lock(overview_mutex_);
      cached = overview_;
    }
    if (cached && cached->version == version && cached->today == today) return cached->stats;
    VersionedOverview fresh = read_overview(db, today);
    auto kept = std::make_shared<const CachedOverview>(CachedOverview{fresh.version, today, fresh.stats});
    std::lock_guard lock(overview_mutex_);
    // Of two readers, the one that read the older version keeps nothing.
    if (!overview_ || overview_->version <= kept->version) overview_ = std::move(kept);
    return std::move(fresh.stats);
  });
}

// One statement for the same reason as the overview: the listing counts
// (part 0) and the sales (part 1) of each marketplace, on one snapshot.
std::vector<MarketplaceMetrics> PostgresStore::marketplace_metrics() {
  return read([&](Connection& db) {
    std::array<MarketplaceMetrics, code_count<Marketplace>()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i].marketplace = static_cast<Marketplace>(i);
    const Result r = db.query(
        "SELECT marketplace, 0, status, listings, NULL::numeric, NULL::numeric, NULL::numeric "
        "FROM listing_totals WHERE listings <> 0 "
        "UNION ALL "
        "SELECT marketplace, 1, NULL, NULL, sum(sales), sum(revenue_micros), sum(selling_millis) FROM daily_sales "
        "GROUP BY marketplace");
    for (int i = 0; i < r.rows(); ++i) {
      auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(r, i, 0))];
      if (r.int64(i, 1) == 0) {
        const auto status = stored_code<ListingStatus>(r, i, 2);
        const std::int64_t n = r.int64(i, 3);
        m.listings += n;
        if (status == ListingStatus::Active) m.active_listings += n;
        if (status == ListingStatus::Sold) m.total_sold += n;
        if (status != ListingStatus::Draft) m.published += n;
      } else {
        const double sales = r.real(i, 4);
        m.total_revenue = dollars_from_micros(r.real(i, 5));
        m.average_price = average_price(r.real(i, 5), sales);
        m.average_days_to_sell = average_days_to_sell(r.real(i, 6), sales);
      }
    }
    std::vector<MarketplaceMetrics> present;
    for (const auto& m : all) {
      if (m.listings > 0) present.push_back(m);
    }
    return present;
  });
}

std::vector<RevenueDay> PostgresStore::revenue(int days, Millis now) {
  const Millis last = day_start(now);
  const Millis first = last - static_cast<Millis>(days - 1) * kMillisPerDay;
  std::vector<RevenueDay> series(static_cast<std::size_t>(days));
  for (int i = 0; i < days; ++i) series[static_cast<std::size_t>(i)].day = first + i * kMillisPerDay;
  read([&](Connection& db) {
    const Result r = db.query(
        "SELECT day, sum(revenue_micros) FROM daily_sales WHERE day BETWEEN $1 AND $2 GROUP BY day",
        Params().add(first / kMillisPerDay).add(last / kMillisPerDay));
    for (int i = 0; i < r.rows(); ++i) {
      const auto index = static_cast<std::size_t>(r.int64(i, 0) - first / kMillisPerDay);
      if (index < series.size()) series[index].revenue = dollars_from_micros(r.real(i, 1));
    }
    return 0;
  });
  return series;
}

bool PostgresStore::empty() {
  return read([&](Connection& db) {
    return db.query("SELECT NOT EXISTS (SELECT 1 FROM listings) AND NOT EXISTS (SELECT 1 FROM templates)")
        .boolean(0, 0);
  });
}

}  // namespace pw
