// The wire form of each record. Every record lists its members once, in
// write_members(), for both writers of json_writers.h: the JSON tree of
// to_json() and the text of append_json() cannot drift apart.
#include <charconv>

#include "records/json_writers.h"
#include "records/listing.h"
#include "records/records.h"

namespace pw {

namespace {

// A member as the wire carries it: ids and times as text, the rest as they are.
template <typename Kind, typename T>
decltype(auto) wire_value(const T& value) {
  if constexpr (std::is_same_v<Kind, field::Id>) {
    return id_text(value);
  } else if constexpr (std::is_same_v<Kind, field::Timestamp> && is_optional_v<T>) {
    return value ? std::optional<std::string>(iso_timestamp(*value)) : std::nullopt;
  } else if constexpr (std::is_same_v<Kind, field::Timestamp>) {
    return iso_timestamp(value);
  } else {
    return (value);
  }
}

// Optional members are left out when absent, never null.
template <typename Out>
void write_members(Out& out, const Listing& l) {
  for_each_listing_member([&](const auto& member) {
    using Member = std::decay_t<decltype(member)>;
    out.member(member.wire, wire_value<typename Member::KindType>(l.*member.field));
  });
}

template <typename Out>
void write_members(Out& out, const ListingTemplate& t) {
  out.member("id", id_text(t.id));
  out.member("name", t.name);
  out.member("marketplace", t.marketplace);
  out.member("titleTemplate", t.title_template);
  out.member("descriptionTemplate", t.description_template);
  out.member("defaultShippingPrice", t.default_shipping_price);
  out.member("defaultHandlingTime", t.default_handling_time);
  out.member("defaultFormat", t.default_format);
  out.member("defaultCondition", t.default_condition);
  out.member("bestOfferEnabled", t.best_offer_enabled);
  out.member("isActive", t.is_active);
  out.member("categoryName", t.category_name);
  out.member("createdAt", iso_timestamp(t.created_at));
  out.member("updatedAt", iso_timestamp(t.updated_at));
}

template <typename Out>
void write_members(Out& out, const ListingEvent& e) {
  out.member("at", iso_timestamp(e.at));
  out.member("event", e.event);
  out.member("detail", e.detail);
}

template <typename Out>
void write_members(Out& out, const Settings& s) {
  out.object("notifications", [&](auto& n) {
    n.member("newSale", s.notifications.new_sale);
    n.member("priceChange", s.notifications.price_change);
    n.member("lowStock", s.notifications.low_stock);
    n.member("dailyReport", s.notifications.daily_report);
    n.member("weeklyReport", s.notifications.weekly_report);
  });
  out.object("automation", [&](auto& a) {
    a.member("autoRelist", s.automation.auto_relist);
    a.member("autoPriceReduction", s.automation.auto_price_reduction);
    a.member("crossPost", s.automation.cross_post);
    a.member("inventorySync", s.automation.inventory_sync);
  });
}

template <typename Record>
Json tree_of(const Record& record) {
  Json j = Json::object();
  TreeWriter writer(j);
  write_members(writer, record);
  return j;
}

}  // namespace

Json to_json(const Listing& listing) { return tree_of(listing); }
Json to_json(const ListingTemplate& listing_template) { return tree_of(listing_template); }
Json to_json(const ListingEvent& event) { return tree_of(event); }
Json to_json(const Settings& settings) { return tree_of(settings); }

Json to_json(const FeeRates& rates) {
  Json j = Json::object();
  for (std::size_t i = 0; i < rates.size(); ++i) {
    j[std::string(Codes<Marketplace>::all[i])] = {{"percent", rates[i].percent}, {"fixed", rates[i].fixed}};
  }
  return j;
}

void append_json(std::string& out, const Listing& listing) {
  TextWriter(out).fill_object([&](TextWriter& writer) { write_members(writer, listing); });
}

std::string id_text(std::int64_t id) { return std::to_string(id); }

std::optional<std::int64_t> parse_id(std::string_view text) {
  if (text.empty() || text.size() > 18 || text[0] == '0') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

}  // namespace pw
