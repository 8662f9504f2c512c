// The sync core's tables on SQLite: connections, the outbox, tasks, alerts
// and the orders already applied (see StoreTransaction's sync members).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"
#include "store/sqlite/sqlite.h"
#include "sync/sync_records.h"

namespace pw::sqlite {

std::optional<StoredConnection> find_connection(Connection& db, Marketplace marketplace);
std::vector<StoredConnection> all_connections(Connection& db);
void save_connection(Connection& db, const StoredConnection& connection);
void remove_connection(Connection& db, Marketplace marketplace);

void save_sync(Connection& db, const Listing& listing);

RemoteOperation queue_operation(Connection& db, const NewRemoteOperation& operation);
std::optional<RemoteOperation> find_operation(Connection& db, std::int64_t id);
void save_operation(Connection& db, const RemoteOperation& operation);
std::vector<RemoteOperation> claim_operations(Connection& db, Millis now, Millis claimed_until, int limit);
std::vector<RemoteOperation> find_operations(Connection& db, const OperationFilter& filter);
std::array<OperationCounts, code_count<Marketplace>()> count_operations(Connection& db);

Task add_task(Connection& db, const NewTask& task);
std::optional<Task> find_task(Connection& db, std::int64_t id);
void save_task(Connection& db, const Task& task);
std::vector<Task> open_tasks(Connection& db);

Alert add_alert(Connection& db, const NewAlert& alert);
std::optional<Alert> find_alert(Connection& db, std::int64_t id);
void save_alert(Connection& db, const Alert& alert);
std::vector<Alert> open_alerts(Connection& db);

bool note_order(Connection& db, Marketplace marketplace, const std::string& order_id,
                std::optional<std::int64_t> listing, Millis now);
std::optional<std::string> order_of(Connection& db, std::int64_t listing);

}  // namespace pw::sqlite
