// Queries that read whole listings, for both stores: the column list comes
// from the member table (records/listing_members.h), so no store counts its
// columns by hand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "records/listing.h"

namespace pw {

// A string literal as a template argument.
template <std::size_t N>
struct SqlText {
  char text[N];
  constexpr SqlText(const char (&literal)[N]) { std::copy_n(literal, N, text); }  // NOLINT: implicit on purpose
};

// "SELECT <every listing column> FROM listings" followed by `Rest`, built
// once: its address stays put, as SQLite's statement cache needs.
template <SqlText Rest>
const std::string& select_listings() {
  static const std::string sql = "SELECT " + listing_columns() + " FROM listings" + Rest.text;
  return sql;
}

// The members an INSERT or an UPDATE of a listing writes.
enum class WrittenMembers {
  Created,  // every member but the id, which the database hands out
  Changed,  // every member a change may touch: not those fixed at creation
};

template <typename Member>
constexpr bool is_written(WrittenMembers which, const Member& member) {
  if (which == WrittenMembers::Changed) return !member.has(kFixed);
  return !std::is_same_v<typename Member::KindType, field::Id>;
}

// Calls visit(member) for each member that `which` writes, in the table's order.
template <typename Visit>
void for_each_written_member(WrittenMembers which, Visit&& visit) {
  for_each_listing_member([&](const auto& member) {
    if (is_written(which, member)) visit(member);
  });
}

// "pwid, title, ..." and "?1, ?2, ..." (or "$1, ..."): the columns that
// `which` writes and their parameters, numbered from `first`.
inline std::string written_columns(WrittenMembers which) {
  std::string list;
  for_each_written_member(which, [&](const auto& member) { list += (list.empty() ? "" : ", ") + std::string(member.column); });
  return list;
}

inline std::string written_parameters(WrittenMembers which, char sigil, int first) {
  std::string list;
  int index = first;
  for_each_written_member(which, [&](const auto&) {
    list += (list.empty() ? "" : ", ") + std::string(1, sigil) + std::to_string(index++);
  });
  return list;
}

// "pwid = ?2, title = ?3, ...", likewise.
inline std::string written_assignments(WrittenMembers which, char sigil, int first) {
  std::string list;
  int index = first;
  for_each_written_member(which, [&](const auto& member) {
    list += (list.empty() ? "" : ", ") + std::string(member.column) + " = " + sigil + std::to_string(index++);
  });
  return list;
}

inline int written_count(WrittenMembers which) {
  int count = 0;
  for_each_written_member(which, [&](const auto&) { ++count; });
  return count;
}

// The columns of the other records, the same in both stores.
#define PW_TEMPLATE_COLUMNS                                                                                  \
  "id, name, marketplace, title_template, description_template, default_shipping_price, "                    \
  "default_handling_time, default_format, default_condition, best_offer_enabled, is_active, category_name, " \
  "created_at, updated_at"

#define PW_SETTINGS_COLUMNS                                                                             \
  "new_sale, price_change, low_stock, daily_report, weekly_report, auto_relist, auto_price_reduction, " \
  "cross_post, inventory_sync"

}  // namespace pw
