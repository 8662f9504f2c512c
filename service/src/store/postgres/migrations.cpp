#include "store/postgres/migrations.h"

#include <stdexcept>
#include <string>

namespace pw::postgres {

namespace {

// The advisory lock that migrating instances take turns on (a fixed number of our own).
constexpr const char* kMigrationLock = "SELECT pg_advisory_lock(80757001)";
constexpr const char* kMigrationUnlock = "SELECT pg_advisory_unlock(80757001)";

int schema_version(pg::Connection& db) {
  const pg::Result r = db.query("SELECT version FROM pw_schema");
  return r.rows() > 0 ? static_cast<int>(r.int64(0, 0)) : 0;
}

}  // namespace

void migrate(pg::Connection& db, const std::vector<Migration>& migrations) {
  const int newest = newest_migration(migrations);
  db.execute(kMigrationLock);
  struct Unlock {
    pg::Connection& db;
    ~Unlock() {
      try {
        db.execute(kMigrationUnlock);
      } catch (...) {
        // The lock ends with the session anyway.
      }
    }
  } unlock{db};
  db.execute(
      "CREATE TABLE IF NOT EXISTS pw_schema (one integer PRIMARY KEY CHECK (one = 1), version integer NOT NULL);"
      "INSERT INTO pw_schema VALUES (1, 0) ON CONFLICT DO NOTHING");
  if (const int found = schema_version(db); found > newest) throw newer_schema(found, newest);
  for (const auto& m : migrations) {
    if (schema_version(db) >= m.number) continue;
    pg::Transaction tx(db);
    db.execute(m.sql);
    db.query("UPDATE pw_schema SET version = $1", pg::Params().add(m.number));
    tx.commit();
  }
}

}  // namespace pw::postgres
