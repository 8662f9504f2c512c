// A listing service running in-process on an ephemeral loopback port, with a
// fresh store and a clock the test sets; and a small client for it.
//
// The store is SQLite (in memory, or a file) unless the run names the
// PostgreSQL cluster (PW_TEST_PG_CLUSTER: the file that names its folder, as
// CTest's fixture writes it; or PW_TEST_STORE=postgres, which starts a
// cluster for the process): then each test gets a fresh database of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/api.h"
#include "http/server.h"
#include "records/records.h"
#include "records/time_text.h"
#include "store/sqlite/sqlite_store.h"
#include "store/store.h"

namespace pw::test {

// 2026-02-09T14:03:11.512Z: a Monday afternoon, UTC.
inline const Millis kDefaultNow = millis_from_civil(2026, 2, 9) + 14 * 3'600'000 + 3 * 60'000 + 11'512;

// Whether this run's stores are PostgreSQL databases.
bool on_postgres();
// The folder of this run's PostgreSQL cluster (see pg_cluster.h).
const std::string& cluster_folder();

// What a test names with `db_path`: the path itself on SQLite; on PostgreSQL
// the URI of a database made for that path (the same one each time in a
// process, dropped with the TempDir that holds the path).
std::string database_for(const std::string& path);

// A store for a test: a fresh in-memory SQLite store, or a fresh PostgreSQL
// database dropped again with the store. `db` (from database_for) opens that
// one instead.
class TestStore {
 public:
  explicit TestStore(const std::optional<std::string>& db = std::nullopt);
  ~TestStore();
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;
  Store& operator*() { return *store_; }
  Store* operator->() { return store_.get(); }
  // "ok" when the store is sound (SQLite's integrity check; on PostgreSQL,
  // the running totals against a recount).
  std::string integrity_check();
  // Runs a query that answers one whole number, on a connection of its own
  // (a file or PostgreSQL store only).
  std::int64_t scalar(const std::string& sql);
  // What open_store() opened: a path, ":memory:" or a URI.
  const std::string& db() const { return db_; }

 private:
  std::string db_;
  std::string dropped_database_;  // a database of this store alone
  std::unique_ptr<Store> store_;
};

// The integrity check of the store that `db` (from database_for) names.
std::string integrity_check(const std::string& db);

struct Reply {
  int status = 0;
  std::string body;
  std::multimap<std::string, std::string> headers;

  Json json() const;
  std::string header(const std::string& name) const;  // "" when absent
  std::string message() const;                        // the error's "message"
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ServiceOptions {
  std::optional<std::string> dist_dir;
  std::vector<std::string> extra_origins;
  std::optional<int> read_timeout_seconds;
  // A file store (with its pool of read connections) instead of a fresh
  // in-memory one; on PostgreSQL, a database kept for this path.
  std::optional<std::string> db_path;
};

class Service {
 public:
  explicit Service(ServiceOptions options = {});
  ~Service();

  // Every request carries Content-Type: application/json, as the client's
  // requests do, unless `headers` gives another.
  Reply request(const std::string& method, const std::string& path, const std::string& body = "",
                const Headers& headers = {});
  Reply get(const std::string& path) { return request("GET", path); }
  Reply post(const std::string& path, const Json& body) { return request("POST", path, body.dump()); }
  Reply post(const std::string& path) { return request("POST", path); }
  Reply patch(const std::string& path, const Json& body) { return request("PATCH", path, body.dump()); }
  Reply put(const std::string& path, const Json& body) { return request("PUT", path, body.dump()); }
  Reply del(const std::string& path) { return request("DELETE", path); }

  // Creates a listing (with the given members over a valid default, a new
  // pwid each time) and answers its record; fails the test if the service
  // refuses.
  Json create_listing(const Json& members = Json::object());
  Json create_template(const Json& members = Json::object());
  // Runs the given actions ("publish", "sold", "end", "relist") in order;
  // answers the listing record.
  Json listing_through(const std::vector<std::string>& actions, const Json& members = Json::object());

  void set_now(Millis now) { now_ = now; }
  void advance(Millis by) { now_ += by; }
  Millis now() const { return now_; }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Store& store() { return *store_; }
  std::string integrity_check() { return store_.integrity_check(); }
  // A query answering one whole number, beside the service (a db_path store).
  std::int64_t scalar(const std::string& sql) { return store_.scalar(sql); }

 private:
  std::atomic<Millis> now_{kDefaultNow};
  int listings_created_ = 0;
  TestStore store_;
  Api api_;
  std::unique_ptr<HttpServer> server_;
  std::thread runner_;
  int port_ = 0;
};

// Turns the Settings screen's inventory sync on or off.
void set_inventory_sync(Service& service, bool on);

// Every listing and its history as the service answers them: equal before
// and after a request that must change nothing.
std::string store_snapshot(Service& service);

// Sends `request` as it is on a new connection and answers everything the
// service writes back until it closes the connection.
std::string raw_exchange(int port, const std::string& request);

// One connection to the service, for requests written by hand that share
// it one after the other.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends `request` and reads one answer, framed by its Content-Length.
  Reply exchange(const std::string& request);

 private:
  int socket_ = -1;
  std::string pending_;
};

// The answers in what raw_exchange received, in order (each framed by its
// Content-Length, as the service frames them).
std::vector<Reply> parse_replies(const std::string& raw);

// The real parcelwise-service as a child process with the given arguments
// (add "--port", "0"); killed at the end if still running.
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::vector<std::string>& args);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  // Sends the signal and waits for the process to end; answers the status.
  int kill(int signal);
  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

// A new folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace pw::test
