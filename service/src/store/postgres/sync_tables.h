// The sync core's tables on PostgreSQL: connections, the outbox, tasks, alerts
// and the orders already applied (see StoreTransaction's sync members).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"
#include "store/postgres/pg.h"
#include "sync/sync_records.h"

namespace pw::postgres {

std::optional<StoredConnection> find_connection(pg::Connection& db, Marketplace marketplace);
std::vector<StoredConnection> all_connections(pg::Connection& db);
void save_connection(pg::Connection& db, const StoredConnection& connection);
void remove_connection(pg::Connection& db, Marketplace marketplace);

void save_sync(pg::Connection& db, const Listing& listing);

RemoteOperation queue_operation(pg::Connection& db, const NewRemoteOperation& operation);
std::optional<RemoteOperation> find_operation(pg::Connection& db, std::int64_t id);
void save_operation(pg::Connection& db, const RemoteOperation& operation);
std::vector<RemoteOperation> claim_operations(pg::Connection& db, Millis now, Millis claimed_until, int limit);
std::vector<RemoteOperation> find_operations(pg::Connection& db, const OperationFilter& filter);
std::array<OperationCounts, code_count<Marketplace>()> count_operations(pg::Connection& db);

Task add_task(pg::Connection& db, const NewTask& task);
std::optional<Task> find_task(pg::Connection& db, std::int64_t id);
void save_task(pg::Connection& db, const Task& task);
std::vector<Task> open_tasks(pg::Connection& db);

Alert add_alert(pg::Connection& db, const NewAlert& alert);
std::optional<Alert> find_alert(pg::Connection& db, std::int64_t id);
void save_alert(pg::Connection& db, const Alert& alert);
std::vector<Alert> open_alerts(pg::Connection& db);

bool note_order(pg::Connection& db, Marketplace marketplace, const std::string& order_id,
                std::optional<std::int64_t> listing, Millis now);
std::optional<std::string> order_of(pg::Connection& db, std::int64_t listing);

}  // namespace pw::postgres
