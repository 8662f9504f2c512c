// A listing service running in-process on an ephemeral loopback port, with a
// fresh in-memory store and a clock the test sets; and a small client for it.
#pragma once

#include <gtest/gtest.h>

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
#include "store/sqlite/sqlite_store.h"
#include "records/time_text.h"

namespace pw::test {

// 2026-02-09T14:03:11.512Z: a Monday afternoon, UTC.
inline const Millis kDefaultNow = millis_from_civil(2026, 2, 9) + 14 * 3'600'000 + 3 * 60'000 + 11'512;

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
  // in-memory one.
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
  SqliteStore& store() { return store_; }

 private:
  std::atomic<Millis> now_{kDefaultNow};
  int listings_created_ = 0;
  SqliteStore store_;
  Api api_;
  std::unique_ptr<HttpServer> server_;
  std::thread runner_;
  int port_ = 0;
};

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
