// What the sync core keeps in the store: connections, the outbox of remote
// steps, the user's tasks, alerts and the orders already applied.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/codes.h"
#include "records/time_text.h"

namespace pw {

enum class ConnectionStatus { Connected, NotConnected, NeedsAttention };
enum class RemoteAction { Publish, Revise, End };
enum class OperationState { Pending, Done, Failed };
enum class TaskAction { End, Publish };
enum class AlertKind { DoubleSale };

template <>
struct Codes<ConnectionStatus> {
  static constexpr std::string_view what = "status";
  static constexpr std::array<std::string_view, 3> all = {"CONNECTED", "NOT_CONNECTED", "NEEDS_ATTENTION"};
};
template <>
struct Codes<RemoteAction> {
  static constexpr std::string_view what = "action";
  static constexpr std::array<std::string_view, 3> all = {"PUBLISH", "REVISE", "END"};
};
template <>
struct Codes<OperationState> {
  static constexpr std::string_view what = "state";
  static constexpr std::array<std::string_view, 3> all = {"PENDING", "DONE", "FAILED"};
};
template <>
struct Codes<TaskAction> {
  static constexpr std::string_view what = "action";
  static constexpr std::array<std::string_view, 2> all = {"END", "PUBLISH"};
};
template <>
struct Codes<AlertKind> {
  static constexpr std::string_view what = "kind";
  static constexpr std::array<std::string_view, 1> all = {"DOUBLE_SALE"};
};

// A connection as stored: its secrets sealed (see sync/secrets.h).
struct StoredConnection {
  Marketplace marketplace = Marketplace::Ebay;
  ConnectionStatus status = ConnectionStatus::NotConnected;
  std::string environment;
  std::string client_id;
  std::string ru_name;
  std::string shop;
  std::string account_name;
  std::string sealed_secrets;
  std::string account_setup = "{}";
  // The state the consent page must send back; set while it is awaited.
  std::optional<std::string> consent_state;
  std::optional<Millis> last_sync_at;
  std::optional<Millis> last_error_at;
  std::optional<std::string> last_error;
  Millis poll_cursor = 0;
  bool poll_requested = false;
};

struct NewRemoteOperation {
  std::int64_t listing = 0;
  Marketplace marketplace = Marketplace::Ebay;
  RemoteAction action = RemoteAction::Publish;
  std::string idempotency_key;
  std::optional<std::string> external_id;
  Millis created_at = 0;
};

struct RemoteOperation : NewRemoteOperation {
  std::int64_t id = 0;
  OperationState state = OperationState::Pending;
  int attempts = 0;
  Millis next_attempt_at = 0;
  std::optional<std::string> last_error;
  std::optional<Millis> done_at;
};

struct NewTask {
  std::int64_t listing = 0;
  Marketplace marketplace = Marketplace::Other;
  TaskAction action = TaskAction::End;
  std::string reason;
  Millis created_at = 0;
};

struct Task : NewTask {
  std::int64_t id = 0;
  std::optional<Millis> done_at;
};

struct NewAlert {
  AlertKind kind = AlertKind::DoubleSale;
  std::string pwid;
  std::vector<std::int64_t> listing_ids;
  Millis at = 0;
  std::string detail;
};

struct Alert : NewAlert {
  std::int64_t id = 0;
  std::optional<Millis> dismissed_at;
};

// Which operations a read names.
struct OperationFilter {
  std::vector<OperationState> states;  // empty: every state
  std::optional<std::int64_t> listing;
  std::optional<Marketplace> marketplace;
  std::int64_t limit = 500;
};

// How many operations of a marketplace wait, and how many failed.
struct OperationCounts {
  std::int64_t pending = 0;
  std::int64_t failed = 0;
};

}  // namespace pw
