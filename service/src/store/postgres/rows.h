// How records sit in the PostgreSQL store's rows: codes as text, free text
// as bytea (see pg.h), photo lists as JSON. A listing's columns and their
// order come from its member table (records/listing_members.h).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"
#include "store/listing_queries.h"
#include "store/postgres/pg.h"

namespace pw::postgres {

template <typename E>
E stored_code(const pg::Result& r, int row, int column) {
  const std::string text = r.text(row, column);
  if (auto value = parse_code<E>(text)) return *value;
  throw std::runtime_error("the store holds an unknown " + std::string(Codes<E>::what) + " code: " + text);
}

template <typename E>
std::optional<E> stored_optional_code(const pg::Result& r, int row, int column) {
  if (r.is_null(row, column)) return std::nullopt;
  return stored_code<E>(r, row, column);
}

template <typename E>
std::optional<std::string_view> optional_code(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return code(*value);
}

// Row `row` of a result selected with listing_columns(), from `first` on.
Listing read_listing(const pg::Result& r, int row, int first = 0);
std::vector<Listing> read_listings(const pg::Result& r);
// The members of `listing` that `which` writes, in the table's order.
void add_listing(pg::Params& params, const Listing& listing, WrittenMembers which);

ListingTemplate read_template(const pg::Result& r, int row);
// A template's members in the order of PW_TEMPLATE_COLUMNS, name to category_name.
void add_template(pg::Params& params, const NewTemplate& t);
Settings read_settings(const pg::Result& r);

}  // namespace pw::postgres
