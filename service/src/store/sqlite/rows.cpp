#include "store/sqlite/rows.h"

namespace pw::sqlite {

namespace {

// One column into one member, by the member's type.
void read_column(const Statement& row, int column, std::int64_t& value) { value = row.int64(column); }
void read_column(const Statement& row, int column, std::optional<std::int64_t>& value) {
  value = row.optional_int64(column);
}
void read_column(const Statement& row, int column, double& value) { value = row.real(column); }
void read_column(const Statement& row, int column, std::optional<double>& value) { value = row.optional_real(column); }
void read_column(const Statement& row, int column, std::string& value) { value = row.text(column); }
void read_column(const Statement& row, int column, std::optional<std::string>& value) {
  value = row.optional_text(column);
}
void read_column(const Statement& row, int column, std::optional<std::vector<std::string>>& value) {
  if (auto urls = row.optional_text(column)) value = Json::parse(*urls).get<std::vector<std::string>>();
}
void read_column(const Statement& row, int column, std::optional<ItemSpecifics>& value) {
  if (auto specifics = row.optional_text(column)) value = Json::parse(*specifics).get<ItemSpecifics>();
}
template <typename E>
requires std::is_enum_v<E>
void read_column(const Statement& row, int column, E& value) {
  value = stored_code<E>(row, column);
}

template <typename T>
void bind_column(Statement& statement, int index, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    statement.bind(index, code(value));
  } else if constexpr (std::is_same_v<T, std::optional<std::vector<std::string>>>) {
    statement.bind(index, photo_urls_text(value));
  } else if constexpr (std::is_same_v<T, std::optional<ItemSpecifics>>) {
    statement.bind(index, value ? std::optional<std::string>(Json(*value).dump()) : std::nullopt);
  } else {
    statement.bind(index, value);
  }
}

}  // namespace

Listing read_listing(const Statement& row) {
  Listing l;
  int column = 0;
  for_each_listing_member([&](const auto& member) { read_column(row, column++, l.*member.field); });
  return l;
}

int bind_listing(Statement& statement, const Listing& listing, int first, WrittenMembers which) {
  int index = first;
  for_each_written_member(which, [&](const auto& member) { bind_column(statement, index++, listing.*member.field); });
  return index;
}

int bind_template(Statement& statement, const NewTemplate& t, int first) {
  statement.bind(first, t.name)
      .bind(first + 1, code(t.marketplace))
      .bind(first + 2, t.title_template)
      .bind(first + 3, t.description_template)
      .bind(first + 4, t.default_shipping_price)
      .bind(first + 5, t.default_handling_time)
      .bind(first + 6, optional_code(t.default_format))
      .bind(first + 7, optional_code(t.default_condition))
      .bind(first + 8, optional_flag(t.best_offer_enabled))
      .bind(first + 9, flag(t.is_active))
      .bind(first + 10, t.category_name);
  return first + 11;
}

ListingTemplate read_template(const Statement& row) {
  ListingTemplate t;
  t.id = row.int64(0);
  t.name = row.text(1);
  t.marketplace = stored_code<Marketplace>(row, 2);
  t.title_template = row.text(3);
  t.description_template = row.text(4);
  t.default_shipping_price = row.optional_real(5);
  t.default_handling_time = row.optional_int64(6);
  t.default_format = stored_optional_code<ListingFormat>(row, 7);
  t.default_condition = stored_optional_code<ItemCondition>(row, 8);
  if (auto stored = row.optional_int64(9)) t.best_offer_enabled = *stored != 0;
  t.is_active = row.int64(10) != 0;
  t.category_name = row.optional_text(11);
  t.created_at = row.int64(12);
  t.updated_at = row.int64(13);
  return t;
}

Settings read_settings(const Statement& row) {
  Settings s;
  s.notifications.new_sale = row.int64(0) != 0;
  s.notifications.price_change = row.int64(1) != 0;
  s.notifications.low_stock = row.int64(2) != 0;
  s.notifications.daily_report = row.int64(3) != 0;
  s.notifications.weekly_report = row.int64(4) != 0;
  s.automation.auto_relist = row.int64(5) != 0;
  s.automation.auto_price_reduction = row.int64(6) != 0;
  s.automation.cross_post = row.int64(7) != 0;
  s.automation.inventory_sync = row.int64(8) != 0;
  return s;
}

SaleSummary read_sale(const Statement& row) {
  SaleSummary sale;
  sale.id = row.int64(0);
  sale.listing_id = row.text(1);
  sale.title = row.text(2);
  sale.marketplace = stored_code<Marketplace>(row, 3);
  sale.sold_price = row.real(4);
  sale.sold_to = row.optional_text(5);
  sale.sold_at = row.int64(6);
  return sale;
}

std::optional<std::string> photo_urls_text(const std::optional<std::vector<std::string>>& urls) {
  if (!urls) return std::nullopt;
  return Json(*urls).dump();
}

std::int64_t flag(bool value) { return value ? 1 : 0; }

std::optional<std::int64_t> optional_flag(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return flag(*value);
}

}  // namespace pw::sqlite
