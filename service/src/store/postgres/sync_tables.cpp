#include "store/postgres/sync_tables.h"

#include <stdexcept>

#include "store/postgres/rows.h"

namespace pw::postgres {

namespace {

using pg::Params;
using pg::Result;

const std::string kConnectionColumns =
    "marketplace, status, environment, client_id, ru_name, shop, account_name, sealed_secrets, account_setup, "
    "consent_state, last_sync_at, last_error_at, last_error, poll_cursor, poll_requested";

StoredConnection read_connection(const Result& r, int i) {
  StoredConnection c;
  c.marketplace = stored_code<Marketplace>(r, i, 0);
  c.status = stored_code<ConnectionStatus>(r, i, 1);
  c.environment = r.text(i, 2);
  c.client_id = r.text(i, 3);
  c.ru_name = r.text(i, 4);
  c.shop = r.text(i, 5);
  c.account_name = r.text(i, 6);
  c.sealed_secrets = r.text(i, 7);
  c.account_setup = r.text(i, 8);
  c.consent_state = r.optional_text(i, 9);
  c.last_sync_at = r.optional_int64(i, 10);
  c.last_error_at = r.optional_int64(i, 11);
  c.last_error = r.optional_text(i, 12);
  c.poll_cursor = r.int64(i, 13);
  c.poll_requested = r.int64(i, 14) != 0;
  return c;
}

const std::string kOperationColumns =
    "id, listing, marketplace, action, state, attempts, next_attempt_at, last_error, idempotency_key, external_id, "
    "created_at, done_at";

RemoteOperation read_operation(const Result& r, int i) {
  RemoteOperation o;
  o.id = r.int64(i, 0);
  o.listing = r.int64(i, 1);
  o.marketplace = stored_code<Marketplace>(r, i, 2);
  o.action = stored_code<RemoteAction>(r, i, 3);
  o.state = stored_code<OperationState>(r, i, 4);
  o.attempts = static_cast<int>(r.int64(i, 5));
  o.next_attempt_at = r.int64(i, 6);
  o.last_error = r.optional_text(i, 7);
  o.idempotency_key = r.text(i, 8);
  o.external_id = r.optional_text(i, 9);
  o.created_at = r.int64(i, 10);
  o.done_at = r.optional_int64(i, 11);
  return o;
}

std::vector<RemoteOperation> read_operations(const Result& r) {
  std::vector<RemoteOperation> found;
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_operation(r, i));
  return found;
}

const std::string kTaskColumns = "id, listing, marketplace, action, reason, created_at, done_at";

Task read_task(const Result& r, int i) {
  Task t;
  t.id = r.int64(i, 0);
  t.listing = r.int64(i, 1);
  t.marketplace = stored_code<Marketplace>(r, i, 2);
  t.action = stored_code<TaskAction>(r, i, 3);
  t.reason = r.text(i, 4);
  t.created_at = r.int64(i, 5);
  t.done_at = r.optional_int64(i, 6);
  return t;
}

const std::string kAlertColumns = "id, kind, pwid, listing_ids, at, detail, dismissed_at";

Alert read_alert(const Result& r, int i) {
  Alert a;
  a.id = r.int64(i, 0);
  a.kind = stored_code<AlertKind>(r, i, 1);
  a.pwid = r.text(i, 2);
  a.listing_ids = Json::parse(r.text(i, 3)).get<std::vector<std::int64_t>>();
  a.at = r.int64(i, 4);
  a.detail = r.text(i, 5);
  a.dismissed_at = r.optional_int64(i, 6);
  return a;
}

}  // namespace

std::optional<StoredConnection> find_connection(pg::Connection& db, Marketplace marketplace) {
  static const std::string sql = "SELECT " + kConnectionColumns + " FROM connections WHERE marketplace = $1 FOR UPDATE";
  const Result r = db.query(sql, Params().add(code(marketplace)));
  if (r.rows() == 0) return std::nullopt;
  return read_connection(r, 0);
}

std::vector<StoredConnection> all_connections(pg::Connection& db) {
  static const std::string sql = "SELECT " + kConnectionColumns + " FROM connections";
  const Result r = db.query(sql);
  std::vector<StoredConnection> found;
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_connection(r, i));
  return found;
}

void save_connection(pg::Connection& db, const StoredConnection& c) {
  static const std::string sql =
      "INSERT INTO connections (" + kConnectionColumns +
      ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11::bigint, $12::bigint, $13, $14::bigint, $15::bigint) "
      "ON CONFLICT (marketplace) DO UPDATE SET status = $2, environment = $3, client_id = $4, ru_name = $5, "
      "shop = $6, account_name = $7, sealed_secrets = $8, account_setup = $9, consent_state = $10, "
      "last_sync_at = $11::bigint, last_error_at = $12::bigint, last_error = $13, poll_cursor = $14::bigint, "
      "poll_requested = $15::bigint";
  db.query(sql, Params()
                    .add(code(c.marketplace))
                    .add(code(c.status))
                    .add(c.environment)
                    .add(c.client_id)
                    .add(c.ru_name)
                    .add(c.shop)
                    .add(c.account_name)
                    .add(c.sealed_secrets)
                    .add(c.account_setup)
                    .add(c.consent_state)
                    .add(c.last_sync_at)
                    .add(c.last_error_at)
                    .add(c.last_error)
                    .add(c.poll_cursor)
                    .add(std::int64_t{c.poll_requested ? 1 : 0}));
}

void remove_connection(pg::Connection& db, Marketplace marketplace) {
  db.query("DELETE FROM connections WHERE marketplace = $1", Params().add(code(marketplace)));
}

void save_sync(pg::Connection& db, const Listing& l) {
  db.query("UPDATE listings SET external_id = $2, sync_state = $3, sync_error = $4, external_url = $5 WHERE id = $1",
           Params().add(l.id).add_bytes(l.external_id).add(code(l.sync_state)).add_bytes(l.sync_error).add_bytes(
               l.external_url));
}

RemoteOperation queue_operation(pg::Connection& db, const NewRemoteOperation& n) {
  static const std::string sql =
      "INSERT INTO remote_operations (listing, marketplace, action, state, attempts, next_attempt_at, "
      "idempotency_key, external_id, created_at) VALUES ($1, $2, $3, 'PENDING', 0, $4::bigint, $5, $6, $4::bigint) "
      "RETURNING " + kOperationColumns;
  const Result r = db.query(sql, Params()
                                     .add(n.listing)
                                     .add(code(n.marketplace))
                                     .add(code(n.action))
                                     .add(n.created_at)
                                     .add(n.idempotency_key)
                                     .add(n.external_id));
  return read_operation(r, 0);
}

std::optional<RemoteOperation> find_operation(pg::Connection& db, std::int64_t id) {
  static const std::string sql = "SELECT " + kOperationColumns + " FROM remote_operations WHERE id = $1 FOR UPDATE";
  const Result r = db.query(sql, Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_operation(r, 0);
}

void save_operation(pg::Connection& db, const RemoteOperation& o) {
  db.query(
      "UPDATE remote_operations SET state = $2, attempts = $3, next_attempt_at = $4::bigint, last_error = $5, "
      "external_id = $6, done_at = $7::bigint, claimed_until = NULL WHERE id = $1",
      Params().add(o.id).add(code(o.state)).add(o.attempts).add(o.next_attempt_at).add(o.last_error).add(
          o.external_id).add(o.done_at));
}

std::vector<RemoteOperation> claim_operations(pg::Connection& db, Millis now, Millis claimed_until, int limit) {
  // One step at a time per listing and marketplace, in the order queued;
  // rows another instance is claiming right now are skipped.
  static const std::string sql =
      "UPDATE remote_operations SET claimed_until = $2::bigint WHERE id IN ("
      "SELECT o.id FROM remote_operations o WHERE o.state = 'PENDING' AND o.next_attempt_at <= $1::bigint AND "
      "(o.claimed_until IS NULL OR o.claimed_until < $1::bigint) AND NOT EXISTS (SELECT 1 FROM remote_operations e "
      "WHERE e.listing = o.listing AND e.marketplace = o.marketplace AND e.state <> 'DONE' AND e.id < o.id) "
      "ORDER BY o.next_attempt_at, o.id LIMIT $3::bigint FOR UPDATE SKIP LOCKED) RETURNING " + kOperationColumns;
  return read_operations(db.query(sql, Params().add(now).add(claimed_until).add(limit)));
}

std::vector<RemoteOperation> find_operations(pg::Connection& db, const OperationFilter& filter) {
  static const std::string sql =
      "SELECT " + kOperationColumns +
      " FROM remote_operations WHERE ($1::bigint & CASE state WHEN 'PENDING' THEN 1 WHEN 'DONE' THEN 2 ELSE 4 END) "
      "<> 0 AND ($2::bigint IS NULL OR listing = $2::bigint) AND ($3::text IS NULL OR marketplace = $3::text) "
      "ORDER BY id DESC LIMIT $4::bigint";
  std::int64_t states = filter.states.empty() ? 7 : 0;
  for (OperationState state : filter.states) states |= std::int64_t{1} << static_cast<int>(state);
  std::optional<std::string> marketplace;
  if (filter.marketplace) marketplace = std::string(code(*filter.marketplace));
  return read_operations(db.query(sql, Params().add(states).add(filter.listing).add(marketplace).add(filter.limit)));
}

std::array<OperationCounts, code_count<Marketplace>()> count_operations(pg::Connection& db) {
  std::array<OperationCounts, code_count<Marketplace>()> counts{};
  const Result r = db.query(
      "SELECT marketplace, count(*) FILTER (WHERE state = 'PENDING'), count(*) FILTER (WHERE state = 'FAILED') "
      "FROM remote_operations WHERE state <> 'DONE' GROUP BY marketplace");
  for (int i = 0; i < r.rows(); ++i) {
    auto& entry = counts[static_cast<std::size_t>(stored_code<Marketplace>(r, i, 0))];
    entry.pending = r.int64(i, 1);
    entry.failed = r.int64(i, 2);
  }
  return counts;
}

Task add_task(pg::Connection& db, const NewTask& n) {
  static const std::string sql =
      "INSERT INTO tasks (listing, marketplace, action, reason, created_at) VALUES ($1, $2, $3, $4, $5::bigint) "
      "RETURNING " + kTaskColumns;
  return read_task(
      db.query(sql, Params().add(n.listing).add(code(n.marketplace)).add(code(n.action)).add(n.reason).add(
                        n.created_at)),
      0);
}

std::optional<Task> find_task(pg::Connection& db, std::int64_t id) {
  static const std::string sql = "SELECT " + kTaskColumns + " FROM tasks WHERE id = $1 FOR UPDATE";
  const Result r = db.query(sql, Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_task(r, 0);
}

void save_task(pg::Connection& db, const Task& t) {
  db.query("UPDATE tasks SET done_at = $2::bigint WHERE id = $1", Params().add(t.id).add(t.done_at));
}

std::vector<Task> open_tasks(pg::Connection& db) {
  static const std::string sql = "SELECT " + kTaskColumns + " FROM tasks WHERE done_at IS NULL ORDER BY id";
  const Result r = db.query(sql);
  std::vector<Task> found;
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_task(r, i));
  return found;
}

Alert add_alert(pg::Connection& db, const NewAlert& n) {
  static const std::string sql =
      "INSERT INTO alerts (kind, pwid, listing_ids, at, detail) VALUES ($1, $2, $3, $4::bigint, $5) RETURNING " +
      kAlertColumns;
  return read_alert(
      db.query(sql, Params().add(code(n.kind)).add(n.pwid).add(Json(n.listing_ids).dump()).add(n.at).add(n.detail)),
      0);
}

std::optional<Alert> find_alert(pg::Connection& db, std::int64_t id) {
  static const std::string sql = "SELECT " + kAlertColumns + " FROM alerts WHERE id = $1 FOR UPDATE";
  const Result r = db.query(sql, Params().add(id));
  if (r.rows() == 0) return std::nullopt;
  return read_alert(r, 0);
}

void save_alert(pg::Connection& db, const Alert& a) {
  db.query("UPDATE alerts SET dismissed_at = $2::bigint WHERE id = $1", Params().add(a.id).add(a.dismissed_at));
}

std::vector<Alert> open_alerts(pg::Connection& db) {
  static const std::string sql = "SELECT " + kAlertColumns + " FROM alerts WHERE dismissed_at IS NULL ORDER BY id DESC";
  const Result r = db.query(sql);
  std::vector<Alert> found;
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_alert(r, i));
  return found;
}

bool note_order(pg::Connection& db, Marketplace marketplace, const std::string& order_id,
                std::optional<std::int64_t> listing, Millis now) {
  const Result r = db.query(
      "INSERT INTO marketplace_orders (marketplace, order_id, listing, seen_at) VALUES ($1, $2, $3::bigint, "
      "$4::bigint) ON CONFLICT DO NOTHING",
      Params().add(code(marketplace)).add(order_id).add(listing).add(now));
  return r.affected() > 0;
}

std::optional<std::string> order_of(pg::Connection& db, std::int64_t listing) {
  const Result r = db.query("SELECT order_id FROM marketplace_orders WHERE listing = $1 ORDER BY seen_at LIMIT 1",
                            Params().add(listing));
  if (r.rows() == 0) return std::nullopt;
  return r.text(0, 0);
}

}  // namespace pw::postgres
