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
  int expected = 1;
  for (const auto& m : migrations) {
    if (m.number != expected++) {
      throw std::logic_error(std::string("migrations must be numbered 1, 2, 3, ...: ") + m.name);
    }
  }
  const int newest = static_cast<int>(migrations.size());
  {
    // Read the version under the write lock, so that two processes opening
    // a new store at once do not both apply the first migration.
    sqlite::Transaction check(db);
    if (schema_version(db) > newest) {
      throw std::runtime_error("the store was written by a newer version of parcelwise-service (schema " +
                               std::to_string(schema_version(db)) + ", this program knows " + std::to_string(newest) +
                               ")");
    }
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
