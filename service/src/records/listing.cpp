#include "records/listing.h"

#include <stdexcept>

namespace pw {

const std::string& listing_columns() {
  static const std::string columns = [] {
    std::string list;
    for_each_listing_member([&](const auto& member) {
      if (!list.empty()) list += ", ";
      list += member.column;
    });
    return list;
  }();
  return columns;
}

int listing_column_index(std::string_view column) {
  int index = 0;
  int found = -1;
  for_each_listing_member([&](const auto& member) {
    if (member.column == column) found = index;
    ++index;
  });
  if (found < 0) throw std::logic_error("a listing has no column " + std::string(column));
  return found;
}

}  // namespace pw
