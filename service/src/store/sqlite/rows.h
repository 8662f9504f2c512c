// How records sit in the store's rows: the columns each query selects, a
// row read back into its record, and the column forms of members that SQLite
// holds differently (codes as text, flags as 0 or 1, photo lists as JSON).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"
#include "store/sqlite/sqlite.h"
#include "store/store.h"
#include "store/listing_queries.h"

namespace pw::sqlite {

// Literals, so that queries built from them stay string literals (the
// statement cache is keyed by the text's address). A listing's columns come
// from its member table: see listing_queries.h.
#define PW_SALE_COLUMNS "id, listing_id, title, marketplace, sold_price, sold_to, sold_at"

// A code column; a code the service does not know means a damaged store.
template <typename E>
E stored_code(const Statement& row, int column) {
  const std::string text = row.text(column);
  if (auto value = parse_code<E>(text)) return *value;
  throw std::runtime_error("the store holds an unknown " + std::string(Codes<E>::what) + " code: " + text);
}

template <typename E>
std::optional<E> stored_optional_code(const Statement& row, int column) {
  if (row.is_null(column)) return std::nullopt;
  return stored_code<E>(row, column);
}

// A row selected with listing_columns(), in that order.
Listing read_listing(const Statement& row);
// Binds the members of `listing` that `which` writes, in the table's order,
// from parameter `first` on; answers the number of the next parameter.
int bind_listing(Statement& statement, const Listing& listing, int first, WrittenMembers which);

// Binds a template's members in the order of PW_TEMPLATE_COLUMNS (name to
// category_name) from parameter `first` on; answers the next parameter.
int bind_template(Statement& statement, const NewTemplate& t, int first);

// Rows selected with the columns below, in their order.
ListingTemplate read_template(const Statement& row);
Settings read_settings(const Statement& row);
SaleSummary read_sale(const Statement& row);

// Column forms.
std::optional<std::string> photo_urls_text(const std::optional<std::vector<std::string>>& urls);
std::int64_t flag(bool value);
std::optional<std::int64_t> optional_flag(const std::optional<bool>& value);

template <typename E>
std::optional<std::string_view> optional_code(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return code(*value);
}

}  // namespace pw::sqlite
