// A small RAII layer over the SQLite C API: a connection that caches its
// prepared statements, a statement lease that resets itself, and a
// transaction that rolls back unless committed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace pw::sqlite {

// Carries SQLite's own explanation; it belongs in the log, never in an answer.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Statement;

class Connection {
 public:
  // `path` may be ":memory:". Opens read-write, creating the file if needed.
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements that take no parameters and return no rows.
  void execute(const char* sql);

  // A prepared statement from this connection's cache. `sql` must be a
  // string literal (or otherwise outlive the connection): it is the cache key.
  Statement prepare(const char* sql);

  std::int64_t last_insert_rowid() const;
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// A lease on a cached statement: bind, step, read columns; it is reset and
// its bindings cleared when the lease ends, so the next user starts clean.
class Statement {
 public:
  Statement(Connection& connection, sqlite3_stmt* stmt) : connection_(&connection), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters are numbered from 1, as in SQL's ?1, ?2, ...
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind_null(int index);
  // Bytes that are no text (a photo).
  Statement& bind_blob(int index, std::string_view bytes);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // Advances to the next row; false when there are no more.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  bool is_null(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::string blob(int column) const;
  std::optional<std::int64_t> optional_int64(int column) const;
  std::optional<double> optional_real(int column) const;
  std::optional<std::string> optional_text(int column) const;

 private:
  void check_bind(int rc);
  Connection* connection_;
  sqlite3_stmt* stmt_;
};

// BEGIN IMMEDIATE for writers (the write lock is taken up front, so a
// transaction never fails half-way on a lock upgrade), DEFERRED for readers
// that want one consistent snapshot across several queries.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  explicit Transaction(Connection& connection, Kind kind = Kind::Immediate);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& connection_;
  bool open_ = true;
};

// A consistent view across several queries: a deferred transaction, or
// nothing when the connection is inside one already (an in-memory store read
// during a batch).
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& connection);
  void done() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<Transaction> tx_;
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

}  // namespace pw::sqlite
