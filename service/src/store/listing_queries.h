// Queries that read whole listings, for both stores: the column list comes
// from the member table (records/listing_members.h), so no store counts its
// columns by hand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "records/listing_members.h"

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

}  // namespace pw
