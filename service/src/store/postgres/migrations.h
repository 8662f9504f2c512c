// Numbered schema migrations for PostgreSQL (store/postgres/migrations/
// NNN_name.sql, the same steps as the SQLite store's in this dialect),
// applied in order, each in its own transaction; the table pw_schema holds
// the number of the last one applied.
#pragma once

#include <vector>

#include "store/migration.h"
#include "store/postgres/pg.h"

namespace pw::postgres {

using pw::Migration;

// The migrations compiled into the program, in order (generated at build time).
const std::vector<Migration>& migration_files();

// Brings the database up to the newest migration. Several instances starting
// at once take turns (an advisory lock), so each migration runs once. Refuses
// a database that a newer program has already migrated further, rather than
// guess at its schema.
void migrate(pg::Connection& db, const std::vector<Migration>& migrations = migration_files());

}  // namespace pw::postgres
