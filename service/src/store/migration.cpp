#include "store/migration.h"

#include <string>

namespace pw {

int newest_migration(const std::vector<Migration>& migrations) {
  int expected = 1;
  for (const auto& m : migrations) {
    if (m.number != expected++) {
      throw std::logic_error(std::string("migrations must be numbered 1, 2, 3, ...: ") + m.name);
    }
  }
  return static_cast<int>(migrations.size());
}

std::runtime_error newer_schema(int found, int newest) {
  return std::runtime_error("the store was written by a newer version of parcelwise-service (schema " +
                            std::to_string(found) + ", this program knows " + std::to_string(newest) + ")");
}

}  // namespace pw
