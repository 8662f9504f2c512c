#include "store/open_store.h"

#include <algorithm>

#include "store/postgres/pg.h"
#include "store/postgres/postgres_store.h"
#include "store/sqlite/sqlite_store.h"

namespace pw {

std::unique_ptr<Store> open_store(const std::string& db, int connections) {
  // A server allows 100 connections by default, shared by every instance:
  // beyond a few, more connections only queue inside the server.
  if (pg::is_uri(db)) return std::make_unique<PostgresStore>(db, std::min(connections, kMaxPostgresConnections));
  return std::make_unique<SqliteStore>(db, connections);
}

std::string store_description(const std::string& db) { return pg::is_uri(db) ? pg::redacted_uri(db) : db; }

}  // namespace pw
