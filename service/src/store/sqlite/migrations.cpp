#include "store/sqlite/migrations.h"

#include <stdexcept>
#include <string>

namespace pw {

namespace {

int schema_version(sqlite::Connection& db) {
  auto stmt = db.prepare("PRAGMA user_version");
  return stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
}

}  // namespace

void migrate(sqlite::Connection& db, const std::vector<Migration>& migrations) {
  const int newest = newest_migration(migrations);
  {
    // Read the version under the write lock, so that two processes opening
    // a new store at once do not both apply the first migration.
    sqlite::Transaction check(db);
    if (const int found = schema_version(db); found > newest) throw newer_schema(found, newest);
    check.commit();
  }
  for (const auto& m : migrations) {
    sqlite::Transaction tx(db);
    if (schema_version(db) >= m.number) continue;
    db.execute(m.sql);
    db.execute(("PRAGMA user_version = " + std::to_string(m.number)).c_str());
    tx.commit();
  }
}

}  // namespace pw
