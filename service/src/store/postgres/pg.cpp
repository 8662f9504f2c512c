#include "store/postgres/pg.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace pw::pg {

namespace {

[[noreturn]] void fail(PGresult* result, PGconn* conn) {
  std::string sqlstate;
  std::string message;
  if (result) {
    if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) sqlstate = state;
    message = PQresultErrorMessage(result);
    PQclear(result);
  }
  if (message.empty() && conn) message = PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw Error(sqlstate, "postgresql: " + message);
}

void check(PGresult* result, PGconn* conn) {
  const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result, conn);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::runtime_error("postgresql: a bytea value that is not hexadecimal");
}

}  // namespace

// Params

Params& Params::add(std::int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  values_.emplace_back(std::string(text, end));
  formats_.push_back(0);
  return *this;
}

Params& Params::add(double value) {
  // The shortest text that reads back as the same double.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  values_.emplace_back(std::string(text, end));
  formats_.push_back(0);
  return *this;
}

Params& Params::add(bool value) {
  values_.emplace_back(value ? "t" : "f");
  formats_.push_back(0);
  return *this;
}

Params& Params::add(std::string_view value) {
  values_.emplace_back(std::string(value));
  formats_.push_back(0);
  return *this;
}

Params& Params::add(Bytes value) {
  values_.emplace_back(std::string(value.value));
  formats_.push_back(1);
  return *this;
}

Params& Params::add_null() {
  values_.emplace_back(std::nullopt);
  formats_.push_back(0);
  return *this;
}

std::vector<const char*> Params::pointers() const {
  std::vector<const char*> out;
  out.reserve(values_.size());
  for (const auto& v : values_) out.push_back(v ? v->c_str() : nullptr);
  return out;
}

std::vector<int> Params::lengths() const {
  std::vector<int> out;
  out.reserve(values_.size());
  for (const auto& v : values_) out.push_back(v ? static_cast<int>(v->size()) : 0);
  return out;
}

std::vector<int> Params::formats() const { return formats_; }

// Result

void Result::clear(pg_result* result) { PQclear(result); }

int Result::rows() const { return PQntuples(result_.get()); }

bool Result::is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

std::int64_t Result::int64(int row, int column) const {
  const char* text = PQgetvalue(result_.get(), row, column);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
  if (ec != std::errc()) throw std::runtime_error(std::string("postgresql: not a whole number: ") + text);
  return value;
}

double Result::real(int row, int column) const {
  const char* text = PQgetvalue(result_.get(), row, column);
  // Numeric sums come back as decimal text; strtod reads both forms.
  return std::strtod(text, nullptr);
}

bool Result::boolean(int row, int column) const { return PQgetvalue(result_.get(), row, column)[0] == 't'; }

std::string Result::text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::string Result::bytes(int row, int column) const {
  // bytea in text form is "\x" and two hexadecimal digits a byte.
  const char* text = PQgetvalue(result_.get(), row, column);
  const auto length = static_cast<std::size_t>(PQgetlength(result_.get(), row, column));
  if (length < 2 || text[0] != '\\' || text[1] != 'x') {
    throw std::runtime_error("postgresql: a bytea value not in hexadecimal form");
  }
  std::string out;
  out.reserve((length - 2) / 2);
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    out.push_back(static_cast<char>(hex_value(text[i]) * 16 + hex_value(text[i + 1])));
  }
  return out;
}

std::optional<std::int64_t> Result::optional_int64(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return int64(row, column);
}

std::optional<double> Result::optional_real(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return real(row, column);
}

std::optional<std::string> Result::optional_text(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return text(row, column);
}

std::optional<std::string> Result::optional_bytes(int row, int column) const {
  if (is_null(row, column)) return std::nullopt;
  return bytes(row, column);
}

std::int64_t Result::affected() const {
  const char* text = PQcmdTuples(result_.get());
  return *text ? std::strtoll(text, nullptr, 10) : 0;
}

// Connection

Connection::Connection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    throw Error("08001", "postgresql: cannot connect to " + redacted_uri(uri) + ": " + message);
  }
  // Times, days and money are computed by the service; the session needs
  // only to answer in a fixed form.
  execute("SET client_encoding = 'UTF8'; SET bytea_output = 'hex'; SET extra_float_digits = 1; "
          "SET TIME ZONE 'UTC'");
}

Connection::~Connection() {
  if (conn_) PQfinish(conn_);
}

void Connection::execute(const std::string& sql) {
  PGresult* result = PQexec(conn_, sql.c_str());
  check(result, conn_);
  PQclear(result);
}

Result Connection::query(const std::string& sql, const Params& params) {
  auto found = prepared_.find(sql);
  if (found == prepared_.end()) {
    std::string name = "pw" + std::to_string(prepared_.size() + 1);
    PGresult* prepared = PQprepare(conn_, name.c_str(), sql.c_str(), params.size(), nullptr);
    check(prepared, conn_);
    PQclear(prepared);
    found = prepared_.emplace(sql, std::move(name)).first;
  }
  const auto values = params.pointers();
  const auto lengths = params.lengths();
  const auto formats = params.formats();
  PGresult* result = PQexecPrepared(conn_, found->second.c_str(), params.size(), values.data(), lengths.data(),
                                    formats.data(), 0);
  check(result, conn_);
  return Result(result);
}

bool Connection::healthy() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool Connection::broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

// Transaction and savepoint

Transaction::Transaction(Connection& connection, const char* begin) : connection_(connection) {
  connection_.execute(begin);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    connection_.execute("ROLLBACK");
  } catch (...) {
    // A broken link rolls back on the server by itself; the pool replaces it.
  }
}

void Transaction::commit() {
  open_ = false;
  connection_.execute("COMMIT");
}

Savepoint::Savepoint(Connection& connection) : connection_(connection) { connection_.execute("SAVEPOINT pw_item"); }

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    connection_.execute("ROLLBACK TO SAVEPOINT pw_item; RELEASE SAVEPOINT pw_item");
  } catch (...) {
    // The transaction as a whole fails then; its own rollback follows.
  }
}

void Savepoint::release() {
  open_ = false;
  connection_.execute("RELEASE SAVEPOINT pw_item");
}

// Pool

Pool::Pool(std::string uri, int size) : uri_(std::move(uri)), unopened_(size < 1 ? 1 : size) {}

Pool::~Pool() = default;

Pool::Lease::~Lease() {
  if (pool_ && connection_) pool_->give_back(std::move(connection_));
}

Pool::Lease Pool::acquire() {
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [&] { return !idle_.empty() || unopened_ > 0; });
  if (!idle_.empty()) {
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    if (!connection->broken()) return Lease(*this, std::move(connection));
    ++unopened_;  // replaced below
  }
  --unopened_;
  lock.unlock();
  try {
    return Lease(*this, std::make_unique<Connection>(uri_));
  } catch (...) {
    {
      std::lock_guard again(mutex_);
      ++unopened_;
    }
    returned_.notify_one();
    throw;
  }
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    // A connection left inside a transaction, or cut off, is not reused.
    if (connection->healthy()) {
      idle_.push_back(std::move(connection));
    } else {
      ++unopened_;
      if (connection->broken()) {
        unopened_ += static_cast<int>(idle_.size());
        idle_.clear();
      }
    }
  }
  returned_.notify_one();
}

// Text

bool is_uri(std::string_view text) {
  return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string redacted_uri(const std::string& uri) {
  // scheme://user:password@host/...: hide what lies between the first ':'
  // and the last '@' of the part before the path or the parameters.
  std::string out = uri;
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto authority_end = std::min(out.find_first_of("/?", scheme + 3), out.size());
    const auto at = out.rfind('@', authority_end);
    const auto colon = out.find(':', scheme + 3);
    if (at != std::string::npos && at > scheme && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  }
  // password=... among the parameters
  for (auto at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
    const auto end = std::min(out.find('&', at), out.size());
    out.replace(at + 9, end - at - 9, "***");
  }
  return out;
}

}  // namespace pw::pg
