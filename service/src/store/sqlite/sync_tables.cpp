#include "store/sqlite/sync_tables.h"

#include <sqlite3.h>

#include <stdexcept>

#include "store/sqlite/rows.h"

namespace pw::sqlite {

namespace {

constexpr const char* kConnectionColumns =
    "marketplace, status, environment, client_id, ru_name, shop, account_name, sealed_secrets, account_setup, "
    "consent_state, last_sync_at, last_error_at, last_error, poll_cursor, poll_requested";

StoredConnection read_connection(const Statement& q) {
  StoredConnection c;
  c.marketplace = stored_code<Marketplace>(q, 0);
  c.status = stored_code<ConnectionStatus>(q, 1);
  c.environment = q.text(2);
  c.client_id = q.text(3);
  c.ru_name = q.text(4);
  c.shop = q.text(5);
  c.account_name = q.text(6);
  c.sealed_secrets = q.text(7);
  c.account_setup = q.text(8);
  c.consent_state = q.optional_text(9);
  c.last_sync_at = q.optional_int64(10);
  c.last_error_at = q.optional_int64(11);
  c.last_error = q.optional_text(12);
  c.poll_cursor = q.int64(13);
  c.poll_requested = q.int64(14) != 0;
  return c;
}

constexpr const char* kOperationColumns =
    "id, listing, marketplace, action, state, attempts, next_attempt_at, last_error, idempotency_key, external_id, "
    "created_at, done_at";

RemoteOperation read_operation(const Statement& q) {
  RemoteOperation o;
  o.id = q.int64(0);
  o.listing = q.int64(1);
  o.marketplace = stored_code<Marketplace>(q, 2);
  o.action = stored_code<RemoteAction>(q, 3);
  o.state = stored_code<OperationState>(q, 4);
  o.attempts = static_cast<int>(q.int64(5));
  o.next_attempt_at = q.int64(6);
  o.last_error = q.optional_text(7);
  o.idempotency_key = q.text(8);
  o.external_id = q.optional_text(9);
  o.created_at = q.int64(10);
  o.done_at = q.optional_int64(11);
  return o;
}

constexpr const char* kTaskColumns = "id, listing, marketplace, action, reason, created_at, done_at";

Task read_task(const Statement& q) {
  Task t;
  t.id = q.int64(0);
  t.listing = q.int64(1);
  t.marketplace = stored_code<Marketplace>(q, 2);
  t.action = stored_code<TaskAction>(q, 3);
  t.reason = q.text(4);
  t.created_at = q.int64(5);
  t.done_at = q.optional_int64(6);
  return t;
}

constexpr const char* kAlertColumns = "id, kind, pwid, listing_ids, at, detail, dismissed_at";

Alert read_alert(const Statement& q) {
  Alert a;
  a.id = q.int64(0);
  a.kind = stored_code<AlertKind>(q, 1);
  a.pwid = q.text(2);
  a.listing_ids = Json::parse(q.text(3)).get<std::vector<std::int64_t>>();
  a.at = q.int64(4);
  a.detail = q.text(5);
  a.dismissed_at = q.optional_int64(6);
  return a;
}

}  // namespace

std::optional<StoredConnection> find_connection(Connection& db, Marketplace marketplace) {
  static const std::string sql = std::string("SELECT ") + kConnectionColumns + " FROM connections WHERE marketplace = ?1";
  auto q = db.prepare(sql.c_str());
  q.bind(1, code(marketplace));
  if (!q.step()) return std::nullopt;
  return read_connection(q);
}

std::vector<StoredConnection> all_connections(Connection& db) {
  static const std::string sql = std::string("SELECT ") + kConnectionColumns + " FROM connections";
  auto q = db.prepare(sql.c_str());
  std::vector<StoredConnection> found;
  while (q.step()) found.push_back(read_connection(q));
  return found;
}

void save_connection(Connection& db, const StoredConnection& c) {
  static const std::string sql = std::string("INSERT OR REPLACE INTO connections (") + kConnectionColumns +
                                 ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
  auto q = db.prepare(sql.c_str());
  q.bind(1, code(c.marketplace))
      .bind(2, code(c.status))
      .bind(3, c.environment)
      .bind(4, c.client_id)
      .bind(5, c.ru_name)
      .bind(6, c.shop)
      .bind(7, c.account_name)
      .bind(8, c.sealed_secrets)
      .bind(9, c.account_setup)
      .bind(10, c.consent_state)
      .bind(11, c.last_sync_at)
      .bind(12, c.last_error_at)
      .bind(13, c.last_error)
      .bind(14, c.poll_cursor)
      .bind(15, flag(c.poll_requested));
  q.run();
}

void remove_connection(Connection& db, Marketplace marketplace) {
  auto q = db.prepare("DELETE FROM connections WHERE marketplace = ?1");
  q.bind(1, code(marketplace));
  q.run();
}

void save_sync(Connection& db, const Listing& l) {
  auto q = db.prepare(
      "UPDATE listings SET external_id = ?2, sync_state = ?3, sync_error = ?4, external_url = ?5 WHERE id = ?1");
  q.bind(1, l.id).bind(2, l.external_id).bind(3, code(l.sync_state)).bind(4, l.sync_error).bind(5, l.external_url);
  q.run();
}

RemoteOperation queue_operation(Connection& db, const NewRemoteOperation& n) {
  auto q = db.prepare(
      "INSERT INTO remote_operations (listing, marketplace, action, state, attempts, next_attempt_at, "
      "idempotency_key, external_id, created_at) VALUES (?1, ?2, ?3, 'PENDING', 0, ?4, ?5, ?6, ?4)");
  q.bind(1, n.listing)
      .bind(2, code(n.marketplace))
      .bind(3, code(n.action))
      .bind(4, n.created_at)
      .bind(5, n.idempotency_key)
      .bind(6, n.external_id);
  q.run();
  auto stored = find_operation(db, db.last_insert_rowid());
  if (!stored) throw std::runtime_error("an operation just queued cannot be read back");
  return *stored;
}

std::optional<RemoteOperation> find_operation(Connection& db, std::int64_t id) {
  static const std::string sql = std::string("SELECT ") + kOperationColumns + " FROM remote_operations WHERE id = ?1";
  auto q = db.prepare(sql.c_str());
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_operation(q);
}

void save_operation(Connection& db, const RemoteOperation& o) {
  auto q = db.prepare(
      "UPDATE remote_operations SET state = ?2, attempts = ?3, next_attempt_at = ?4, last_error = ?5, "
      "external_id = ?6, done_at = ?7, claimed_until = NULL WHERE id = ?1");
  q.bind(1, o.id)
      .bind(2, code(o.state))
      .bind(3, o.attempts)
      .bind(4, o.next_attempt_at)
      .bind(5, o.last_error)
      .bind(6, o.external_id)
      .bind(7, o.done_at);
  q.run();
}

std::vector<RemoteOperation> claim_operations(Connection& db, Millis now, Millis claimed_until, int limit) {
  // One step at a time per listing and marketplace, in the order queued:
  // a price change waits for the publish before it.
  static const std::string sql = std::string("UPDATE remote_operations SET claimed_until = ?2 WHERE id IN (") +
                                 "SELECT o.id FROM remote_operations o WHERE o.state = 'PENDING' AND "
                                 "o.next_attempt_at <= ?1 AND (o.claimed_until IS NULL OR o.claimed_until < ?1) AND "
                                 "NOT EXISTS (SELECT 1 FROM remote_operations e WHERE e.listing = o.listing AND "
                                 "e.marketplace = o.marketplace AND e.state <> 'DONE' AND e.id < o.id) "
                                 "ORDER BY o.next_attempt_at, o.id LIMIT ?3) RETURNING " +
                                 kOperationColumns;
  auto q = db.prepare(sql.c_str());
  q.bind(1, now).bind(2, claimed_until).bind(3, limit);
  std::vector<RemoteOperation> claimed;
  while (q.step()) claimed.push_back(read_operation(q));
  return claimed;
}

std::vector<RemoteOperation> find_operations(Connection& db, const OperationFilter& filter) {
  // The states as bits (PENDING 1, DONE 2, FAILED 4), so that one statement
  // serves every filter.
  static const std::string sql =
      std::string("SELECT ") + kOperationColumns +
      " FROM remote_operations WHERE (?1 & CASE state WHEN 'PENDING' THEN 1 WHEN 'DONE' THEN 2 ELSE 4 END) <> 0 "
      "AND (?2 IS NULL OR listing = ?2) AND (?3 IS NULL OR marketplace = ?3) ORDER BY id DESC LIMIT ?4";
  std::int64_t states = filter.states.empty() ? 7 : 0;
  for (OperationState state : filter.states) states |= std::int64_t{1} << static_cast<int>(state);
  auto q = db.prepare(sql.c_str());
  q.bind(1, states).bind(2, filter.listing);
  if (filter.marketplace) q.bind(3, code(*filter.marketplace));
  q.bind(4, filter.limit);
  std::vector<RemoteOperation> found;
  while (q.step()) found.push_back(read_operation(q));
  return found;
}

std::array<OperationCounts, code_count<Marketplace>()> count_operations(Connection& db) {
  std::array<OperationCounts, code_count<Marketplace>()> counts{};
  auto q = db.prepare(
      "SELECT marketplace, sum(state = 'PENDING'), sum(state = 'FAILED') FROM remote_operations "
      "WHERE state <> 'DONE' GROUP BY marketplace");
  while (q.step()) {
    auto& entry = counts[static_cast<std::size_t>(stored_code<Marketplace>(q, 0))];
    entry.pending = q.int64(1);
    entry.failed = q.int64(2);
  }
  return counts;
}

Task add_task(Connection& db, const NewTask& n) {
  auto q = db.prepare(
      "INSERT INTO tasks (listing, marketplace, action, reason, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  q.bind(1, n.listing).bind(2, code(n.marketplace)).bind(3, code(n.action)).bind(4, n.reason).bind(5, n.created_at);
  q.run();
  auto stored = find_task(db, db.last_insert_rowid());
  if (!stored) throw std::runtime_error("a task just written cannot be read back");
  return *stored;
}

std::optional<Task> find_task(Connection& db, std::int64_t id) {
  static const std::string sql = std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE id = ?1";
  auto q = db.prepare(sql.c_str());
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_task(q);
}

void save_task(Connection& db, const Task& t) {
  auto q = db.prepare("UPDATE tasks SET done_at = ?2 WHERE id = ?1");
  q.bind(1, t.id).bind(2, t.done_at);
  q.run();
}

std::vector<Task> open_tasks(Connection& db) {
  static const std::string sql =
      std::string("SELECT ") + kTaskColumns + " FROM tasks WHERE done_at IS NULL ORDER BY id";
  auto q = db.prepare(sql.c_str());
  std::vector<Task> found;
  while (q.step()) found.push_back(read_task(q));
  return found;
}

Alert add_alert(Connection& db, const NewAlert& n) {
  auto q = db.prepare("INSERT INTO alerts (kind, pwid, listing_ids, at, detail) VALUES (?1, ?2, ?3, ?4, ?5)");
  q.bind(1, code(n.kind)).bind(2, n.pwid).bind(3, Json(n.listing_ids).dump()).bind(4, n.at).bind(5, n.detail);
  q.run();
  auto stored = find_alert(db, db.last_insert_rowid());
  if (!stored) throw std::runtime_error("an alert just written cannot be read back");
  return *stored;
}

std::optional<Alert> find_alert(Connection& db, std::int64_t id) {
  static const std::string sql = std::string("SELECT ") + kAlertColumns + " FROM alerts WHERE id = ?1";
  auto q = db.prepare(sql.c_str());
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return read_alert(q);
}

void save_alert(Connection& db, const Alert& a) {
  auto q = db.prepare("UPDATE alerts SET dismissed_at = ?2 WHERE id = ?1");
  q.bind(1, a.id).bind(2, a.dismissed_at);
  q.run();
}

std::vector<Alert> open_alerts(Connection& db) {
  static const std::string sql =
      std::string("SELECT ") + kAlertColumns + " FROM alerts WHERE dismissed_at IS NULL ORDER BY id DESC";
  auto q = db.prepare(sql.c_str());
  std::vector<Alert> found;
  while (q.step()) found.push_back(read_alert(q));
  return found;
}

bool note_order(Connection& db, Marketplace marketplace, const std::string& order_id,
                std::optional<std::int64_t> listing, Millis now) {
  auto q = db.prepare(
      "INSERT INTO marketplace_orders (marketplace, order_id, listing, seen_at) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT DO NOTHING");
  q.bind(1, code(marketplace)).bind(2, order_id).bind(3, listing).bind(4, now);
  q.run();
  return sqlite3_changes(db.handle()) > 0;
}

std::optional<std::string> order_of(Connection& db, std::int64_t listing) {
  auto q = db.prepare("SELECT order_id FROM marketplace_orders WHERE listing = ?1 ORDER BY seen_at LIMIT 1");
  q.bind(1, listing);
  if (!q.step()) return std::nullopt;
  return q.text(0);
}

}  // namespace pw::sqlite
