// What both stores' schema migrations share: the step as compiled into the
// program (from store/<store>/migrations/NNN_name.sql) and the two checks
// made before applying any.
#pragma once

#include <stdexcept>
#include <vector>

namespace pw {

struct Migration {
  int number;
  const char* name;
  const char* sql;
};

// The newest step's number; the steps must be numbered 1, 2, 3, ...
// (std::logic_error otherwise: a fault of the build, not of the store).
int newest_migration(const std::vector<Migration>& migrations);

// The refusal of a store that a newer program has already migrated further,
// rather than guess at its schema.
std::runtime_error newer_schema(int found, int newest);

}  // namespace pw
