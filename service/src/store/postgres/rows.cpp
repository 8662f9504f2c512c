#include "store/postgres/rows.h"

#include <type_traits>

namespace pw::postgres {

namespace {

using pg::Bytes;
using pg::Params;
using pg::Result;

// One column into one member, by the member's type. Listing references
// are plain text; the seller's text comes back from bytea byte for byte.
template <typename Kind, typename T>
void read_column(const Result& r, int row, int column, T& value) {
  if constexpr (std::is_enum_v<T>) {
    value = stored_code<T>(r, row, column);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    value = r.int64(row, column);
  } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>) {
    value = r.optional_int64(row, column);
  } else if constexpr (std::is_same_v<T, double>) {
    value = r.real(row, column);
  } else if constexpr (std::is_same_v<T, std::optional<double>>) {
    value = r.optional_real(row, column);
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = std::is_same_v<Kind, field::Reference> ? r.text(row, column) : r.bytes(row, column);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    value = r.optional_bytes(row, column);
  } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::string>>>) {
    if (auto urls = r.optional_bytes(row, column)) value = Json::parse(*urls).get<std::vector<std::string>>();
  } else if constexpr (std::is_same_v<T, std::optional<ItemSpecifics>>) {
    if (auto specifics = r.optional_bytes(row, column)) value = Json::parse(*specifics).get<ItemSpecifics>();
  } else {
    static_assert(!sizeof(T), "a listing member of a type the store cannot read");
  }
}

template <typename Kind, typename T>
void add_column(Params& params, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    params.add(code(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if constexpr (std::is_same_v<Kind, field::Reference>) {
      params.add(value);
    } else {
      params.add(Bytes{value});
    }
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    params.add_bytes(value);
  } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::string>>>) {
    params.add_bytes(value ? std::optional<std::string>(Json(*value).dump()) : std::nullopt);
  } else if constexpr (std::is_same_v<T, std::optional<ItemSpecifics>>) {
    params.add_bytes(value ? std::optional<std::string>(Json(*value).dump()) : std::nullopt);
  } else {
    params.add(value);
  }
}

}  // namespace

Listing read_listing(const Result& r, int row, int first) {
  Listing l;
  int column = first;
  for_each_listing_member([&](const auto& member) {
    read_column<typename std::decay_t<decltype(member)>::KindType>(r, row, column++, l.*member.field);
  });
  return l;
}

std::vector<Listing> read_listings(const Result& r) {
  std::vector<Listing> found;
  found.reserve(static_cast<std::size_t>(r.rows()));
  for (int i = 0; i < r.rows(); ++i) found.push_back(read_listing(r, i));
  return found;
}

void add_listing(Params& params, const Listing& listing, WrittenMembers which) {
  for_each_written_member(which, [&](const auto& member) {
    add_column<typename std::decay_t<decltype(member)>::KindType>(params, listing.*member.field);
  });
}

ListingTemplate read_template(const Result& r, int row) {
  ListingTemplate t;
  t.id = r.int64(row, 0);
  t.name = r.bytes(row, 1);
  t.marketplace = stored_code<Marketplace>(r, row, 2);
  t.title_template = r.bytes(row, 3);
  t.description_template = r.bytes(row, 4);
  t.default_shipping_price = r.optional_real(row, 5);
  t.default_handling_time = r.optional_int64(row, 6);
  t.default_format = stored_optional_code<ListingFormat>(r, row, 7);
  t.default_condition = stored_optional_code<ItemCondition>(r, row, 8);
  if (!r.is_null(row, 9)) t.best_offer_enabled = r.boolean(row, 9);
  t.is_active = r.boolean(row, 10);
  t.category_name = r.optional_bytes(row, 11);
  t.created_at = r.int64(row, 12);
  t.updated_at = r.int64(row, 13);
  return t;
}

void add_template(Params& params, const NewTemplate& t) {
  params.add(Bytes{t.name})
      .add(code(t.marketplace))
      .add(Bytes{t.title_template})
      .add(Bytes{t.description_template})
      .add(t.default_shipping_price)
      .add(t.default_handling_time)
      .add(optional_code(t.default_format))
      .add(optional_code(t.default_condition))
      .add(t.best_offer_enabled)
      .add(t.is_active)
      .add_bytes(t.category_name);
}

Settings read_settings(const Result& r) {
  Settings s;
  if (r.rows() == 0) return s;
  s.notifications.new_sale = r.boolean(0, 0);
  s.notifications.price_change = r.boolean(0, 1);
  s.notifications.low_stock = r.boolean(0, 2);
  s.notifications.daily_report = r.boolean(0, 3);
  s.notifications.weekly_report = r.boolean(0, 4);
  s.automation.auto_relist = r.boolean(0, 5);
  s.automation.auto_price_reduction = r.boolean(0, 6);
  s.automation.cross_post = r.boolean(0, 7);
  s.automation.inventory_sync = r.boolean(0, 8);
  return s;
}

}  // namespace pw::postgres
