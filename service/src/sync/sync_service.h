// The service's side of the marketplaces: connecting an account, the
// worker that delivers the outbox, the pollers that notice sales, and what
// the screens read (connections, operations, tasks, alerts). It runs in
// the service itself, so a team's server keeps watching while every
// desktop is closed; on PostgreSQL several instances share the work.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/records.h"
#include "store/store.h"
#include "sync/connector.h"
#include "sync/secrets.h"

namespace pw::sync {

struct SyncOptions {
  // --marketplace-endpoint: a connector's host replaced (the tests' simulators).
  std::map<Marketplace, std::string> endpoints;
  // --poll-seconds: how often sales are polled; else each connector's own.
  std::optional<int> poll_seconds;
  // How long a claimed step stays claimed before another worker may take
  // it over (its worker died).
  Millis claim_millis = 10 * 60'000;
  // Transient failures before a step is FAILED and waits for Retry.
  int max_attempts = 10;
};

// One entry of GET /connections.
struct ConnectionEntry {
  Marketplace marketplace = Marketplace::Ebay;
  bool api = false;
  ConnectionStatus status = ConnectionStatus::NotConnected;
  std::optional<std::string> account_name;
  std::optional<std::string> environment;
  std::optional<Millis> last_sync_at;
  std::optional<Millis> last_error_at;
  std::optional<std::string> last_error;
  OperationCounts operations;
  std::optional<int> poll_seconds;
  std::optional<std::string> consent_url;  // only in the answer to a connect
};

struct ConnectRequest {
  // eBay
  std::string environment;
  std::string client_id;
  std::string client_secret;
  std::string ru_name;
  std::optional<std::string> postal_code;
  std::optional<std::string> country;
  // Shopify
  std::string shop;
  std::string access_token;
};

class SyncService {
 public:
  // `connectors`: one per marketplace with a public seller API (tests pass
  // their own). The secrets box seals what the store keeps.
  SyncService(Store& store, SecretBox secrets, std::vector<std::unique_ptr<Connector>> connectors, Clock clock,
              SyncOptions options = {});
  ~SyncService();
  SyncService(const SyncService&) = delete;
  SyncService& operator=(const SyncService&) = delete;

  // The connectors for the product: eBay's, each sent to its endpoint override.
  static std::vector<std::unique_ptr<Connector>> product_connectors(const SyncOptions& options);

  // The worker and the pollers, on threads of their own, until stop().
  void start();
  void stop();
  // Wakes the worker: a step was queued.
  void wake();

  // One round of work, on the calling thread: the due polls, then every
  // due step (the tests drive the service with this and a clock they set).
  void run_once();
  // Delivers the due steps; answers how many were tried.
  int deliver_due();
  // Polls the marketplace now (or when another instance holds its poller,
  // leaves it to that one); answers false when it did not poll.
  bool poll(Marketplace marketplace);

  std::vector<ConnectionEntry> connections();
  ConnectionEntry connect(Marketplace marketplace, const ConnectRequest& request);
  // `redirect_url` (the address the browser landed on) or `code`.
  ConnectionEntry complete_consent(Marketplace marketplace, const std::optional<std::string>& redirect_url,
                                   const std::optional<std::string>& code);
  void request_sync(Marketplace marketplace);
  ConnectionEntry disconnect(Marketplace marketplace);

  std::vector<CategorySuggestion> categories(Marketplace marketplace, const std::string& title);
  std::vector<RequiredSpecific> specifics(Marketplace marketplace, const std::string& category_id);

  RemoteOperation retry(std::int64_t operation);
  Task complete_task(std::int64_t task);
  Alert dismiss_alert(std::int64_t alert);

 private:
  Connector* connector(Marketplace marketplace) const;
  int poll_seconds(const Connector& connector) const;
  ConnectionEntry entry_of(Marketplace marketplace, const std::optional<StoredConnection>& stored,
                           const std::array<OperationCounts, code_count<Marketplace>()>& counts) const;
  // The stored connection with its secrets opened, and back.
  Connection opened(const StoredConnection& stored) const;
  void seal_into(const Connection& connection, StoredConnection& stored) const;
  // Stores what a connector changed in `connection` (a refreshed token).
  void keep_changes(const Connection& connection);
  // Notes a failure of the connection itself on its entry; an
  // Unauthorized one turns it to NEEDS_ATTENTION.
  void note_failure(Marketplace marketplace, const RemoteError& error);
  // Runs ask(connector, connection) for a connected marketplace with
  // categories, keeping what it changed (a refreshed token).
  template <typename Ask>
  auto ask_categories(Marketplace marketplace, Ask&& ask);
  void deliver(const RemoteOperation& operation);
  void apply_order(Marketplace marketplace, const RemoteOrder& order);
  void run_worker();
  void run_pollers();

  Store& store_;
  SecretBox secrets_;
  std::vector<std::unique_ptr<Connector>> connectors_;
  Clock clock_;
  SyncOptions options_;

  std::mutex mutex_;
  std::condition_variable wakeup_;
  bool stopping_ = false;  // guarded by mutex_
  bool woken_ = false;     // guarded by mutex_
  std::map<Marketplace, Millis> next_poll_;  // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace pw::sync
