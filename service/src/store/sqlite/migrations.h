// Numbered schema migrations (store/sqlite/migrations/NNN_name.sql), applied in
// order, each in its own transaction; the store's PRAGMA user_version holds
// the number of the last one applied.
#pragma once

#include <vector>

#include "store/migration.h"
#include "store/sqlite/sqlite.h"

namespace pw {

// The migrations compiled into the program, in order (generated at build time).
const std::vector<Migration>& migration_files();

// Brings the store up to the newest migration. Refuses a store that a newer
// program has already migrated further, rather than guess at its schema.
void migrate(sqlite::Connection& db, const std::vector<Migration>& migrations = migration_files());

}  // namespace pw
