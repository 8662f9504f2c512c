// Which store a --db value names: a libpq URI (postgresql:// or postgres://)
// opens the PostgreSQL store, anything else is an SQLite path (or :memory:).
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace pw {

// The most connections one instance opens to a PostgreSQL server.
inline constexpr int kMaxPostgresConnections = 16;

// `connections`: the PostgreSQL pool's size (at most the above), or SQLite's
// read connections.
std::unique_ptr<Store> open_store(const std::string& db, int connections);

// The store for a log line: a URI without its password.
std::string store_description(const std::string& db);

}  // namespace pw
