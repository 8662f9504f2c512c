// A small RAII layer over libpq: a connection that prepares each statement
// once, parameters passed apart from the SQL text (never spliced into it),
// results read by row and column, and a pool of connections.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace pw::pg {

// Carries the server's explanation and its SQLSTATE; it belongs in the log,
// never in an answer.
class Error : public std::runtime_error {
 public:
  Error(std::string sqlstate, const std::string& what) : std::runtime_error(what), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }
  // A serialization failure or a deadlock: the transaction may run again.
  bool retryable() const { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }

 private:
  std::string sqlstate_;
};

// Free text goes to bytea columns as raw bytes, so that whatever the seller
// typed (a NUL included, which a text column refuses) comes back verbatim.
struct Bytes {
  std::string_view value;
};

// Parameters $1, $2, ... in order; every value travels apart from the SQL.
class Params {
 public:
  Params& add(std::int64_t value);
  Params& add(int value) { return add(static_cast<std::int64_t>(value)); }
  Params& add(double value);
  Params& add(bool value);
  Params& add(std::string_view value);
  Params& add(const char* value) { return add(std::string_view(value)); }
  Params& add(const std::string& value) { return add(std::string_view(value)); }
  Params& add(Bytes value);
  Params& add_null();
  template <typename T>
  Params& add(const std::optional<T>& value) {
    return value ? add(*value) : add_null();
  }
  Params& add_bytes(const std::optional<std::string>& value) {
    return value ? add(Bytes{*value}) : add_null();
  }

  int size() const { return static_cast<int>(values_.size()); }
  std::vector<const char*> pointers() const;
  std::vector<int> lengths() const;
  std::vector<int> formats() const;

 private:
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;
};

class Result {
 public:
  explicit Result(pg_result* result) : result_(result, &clear) {}
  int rows() const;
  bool is_null(int row, int column) const;
  std::int64_t int64(int row, int column) const;
  double real(int row, int column) const;
  bool boolean(int row, int column) const;
  std::string text(int row, int column) const;
  // A bytea column, decoded.
  std::string bytes(int row, int column) const;
  std::optional<std::int64_t> optional_int64(int row, int column) const;
  std::optional<double> optional_real(int row, int column) const;
  std::optional<std::string> optional_text(int row, int column) const;
  std::optional<std::string> optional_bytes(int row, int column) const;
  // The number of rows an INSERT, UPDATE or DELETE touched.
  std::int64_t affected() const;

 private:
  static void clear(pg_result* result);
  std::unique_ptr<pg_result, void (*)(pg_result*)> result_;
};

class Connection {
 public:
  // `uri` is a libpq connection string or URI.
  explicit Connection(const std::string& uri);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements that take no parameters (a migration,
  // BEGIN, COMMIT); no rows are answered.
  void execute(const std::string& sql);

  // Runs `sql` as a statement prepared once per connection; `sql` must be
  // fixed text, with the values in `params`.
  Result query(const std::string& sql, const Params& params = {});

  // True while the link to the server is up and no transaction is left open.
  bool healthy() const;
  // The server closed the link or failed it (rather than refusing a statement).
  bool broken() const;

 private:
  pg_conn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // SQL -> statement name
};

// A transaction on one connection that rolls back unless committed.
class Transaction {
 public:
  // `begin`: BEGIN, or BEGIN with an isolation level.
  explicit Transaction(Connection& connection, const char* begin = "BEGIN");
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// A savepoint inside an open transaction: unless released, its destructor
// undoes what was written since it began and leaves the transaction open.
class Savepoint {
 public:
  explicit Savepoint(Connection& connection);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void release();

 private:
  Connection& connection_;
  bool open_ = true;
};

// A fixed number of connections, opened lazily and handed out one caller at
// a time. A connection given back broken is closed, and the idle ones with
// it: what ended one (a server restart, a failover) has ended them all, and
// each is opened again when next needed.
class Pool {
 public:
  Pool(std::string uri, int size);
  ~Pool();

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> connection) : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  Lease acquire();
  const std::string& uri() const { return uri_; }

 private:
  void give_back(std::unique_ptr<Connection> connection);

  std::string uri_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int unopened_;
};

// The URI with any password replaced, fit for a log line.
std::string redacted_uri(const std::string& uri);

// True when `text` names a PostgreSQL database (postgresql:// or postgres://).
bool is_uri(std::string_view text);

}  // namespace pw::pg
