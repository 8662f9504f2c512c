// Request bodies: each parse_* reads one JSON body into its record, or throws
// a 400 that names the member at fault.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <span>

#include "records/errors.h"
#include "records/field_rules.h"
#include "records/listing.h"
#include "records/records.h"

namespace pw {

namespace {

// A member that the service sets itself, and how it changes.
struct ServiceMember {
  std::string_view name;
  std::string_view how;
};

constexpr ServiceMember kTemplateServiceMembers[] = {
    {"id", "is set by the service"},
    {"createdAt", "is set by the service"},
    {"updatedAt", "is set by the service"},
};

// Reads one JSON object member by member and refuses anything it does not
// know, so that a misspelt member is an error instead of a silent no-op.
class BodyReader {
 public:
  BodyReader(const Json& body, const std::vector<std::string_view>& members,
             std::span<const ServiceMember> service_members)
      : body_(body) {
    if (!body.is_object()) throw bad_request("The request body must be a JSON object");
    for (const auto& [name, value] : body.items()) {
      bool known = false;
      for (auto member : members) known = known || member == name;
      if (known) continue;
      for (const auto& service : service_members) {
        if (service.name == name) throw bad_request(name + " " + std::string(service.how));
      }
      throw bad_request("Unknown member: " + name);
    }
  }

  bool has(const char* name) const { return body_.contains(name); }
  bool is_null(const char* name) const { return body_.at(name).is_null(); }

  void require(const char* name) const {
    if (!has(name) || is_null(name)) throw bad_request(std::string(name) + " is required");
  }

  std::string text(const char* name, bool allow_blank = false) const {
    const Json& value = body_.at(name);
    if (!value.is_string()) throw bad_request(std::string(name) + " must be a text");
    const auto& text = value.get_ref<const std::string&>();
    if (!allow_blank && is_blank(text)) throw bad_request(std::string(name) + " must not be empty");
    return text;
  }

  // Money and other amounts: a finite JSON number, 0 or more. JSON has no
  // NaN or Infinity, but 1e309 parses to infinity and must not get through.
  double amount(const char* name) const {
    const Json& value = body_.at(name);
    if (!value.is_number()) throw bad_request(std::string(name) + " must be a number");
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < 0) {
      throw bad_request(std::string(name) + " must be a finite number >= 0");
    }
    return number;
  }

  std::int64_t count(const char* name) const {
    const Json& value = body_.at(name);
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxCount)) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
      }
    } else if (value.is_number_integer()) {
      if (value.get<std::int64_t>() >= 0) return value.get<std::int64_t>();
    } else if (value.is_number_float()) {
      const double number = value.get<double>();
      if (std::isfinite(number) && number >= 0 && number <= static_cast<double>(kMaxCount) &&
          std::floor(number) == number) {
        return static_cast<std::int64_t>(number);
      }
    } else {
      throw bad_request(std::string(name) + " must be a number");
    }
    throw bad_request(std::string(name) + " must be a whole number >= 0");
  }

  bool flag(const char* name) const {
    const Json& value = body_.at(name);
    if (!value.is_boolean()) throw bad_request(std::string(name) + " must be true or false");
    return value.get<bool>();
  }

  template <typename E>
  E code_of(const char* name) const {
    const Json& value = body_.at(name);
    if (value.is_string()) {
      if (auto parsed = parse_code<E>(value.get_ref<const std::string&>())) return *parsed;
    }
    throw bad_request(std::string(name) + " must be one of " + code_list<E>());
  }

  // A list of texts; what each may be is the member's rule.
  std::vector<std::string> texts(const char* name) const {
    const Json& value = body_.at(name);
    if (!value.is_array()) throw bad_request(std::string(name) + " must be a list of addresses");
    std::vector<std::string> addresses;
    for (const Json& item : value) {
      // Anything but text breaks the member's rule, as a bad address does.
      addresses.push_back(item.is_string() ? item.get<std::string>() : std::string());
    }
    return addresses;
  }

  // An object of texts: item specifics.
  std::map<std::string, std::string> text_map(const char* name) const {
    const Json& value = body_.at(name);
    const std::string must = std::string(name) + " must be an object of names to texts";
    if (!value.is_object()) throw bad_request(must);
    std::map<std::string, std::string> entries;
    for (const auto& [key, item] : value.items()) {
      if (!item.is_string()) throw bad_request(must);
      entries.emplace(key, item.get<std::string>());
    }
    return entries;
  }

  // For PATCH bodies: absent keeps, a value sets; `read` converts the value.
  template <typename T, typename Read>
  void change(const char* name, std::optional<T>& target, Read read) const {
    if (!has(name)) return;
    if (is_null(name)) throw bad_request(std::string(name) + " cannot be removed");
    target = read(name);
  }
  // Optional members: JSON null removes the member.
  template <typename T, typename Read>
  void change(const char* name, std::optional<std::optional<T>>& target, Read read) const {
    if (!has(name)) return;
    if (is_null(name)) {
      target = std::optional<T>();
    } else {
      target = std::optional<T>(read(name));
    }
  }
  // For POST bodies: absent or null leaves the member out.
  template <typename T, typename Read>
  void optional(const char* name, std::optional<T>& target, Read read) const {
    if (has(name) && !is_null(name)) target = read(name);
  }

 private:
  static constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();
  const Json& body_;
};

#define PW_READ(method) [&](const char* n) { return reader.method(n); }
#define PW_READ_CODE(E) [&](const char* n) { return reader.code_of<E>(n); }

const std::vector<std::string_view> kTemplateInputMembers = {"name",
                                                                       "marketplace",
                                                                       "titleTemplate",
                                                                       "descriptionTemplate",
                                                                       "defaultShippingPrice",
                                                                       "defaultHandlingTime",
                                                                       "defaultFormat",
                                                                       "defaultCondition",
                                                                       "bestOfferEnabled",
                                                                       "isActive",
                                                                       "categoryName"};

// A listing member's value, read as its kind says and checked by its rule.
template <typename Kind, typename T>
T read_member(const BodyReader& reader, const char* name) {
  T value;
  if constexpr (std::is_same_v<Kind, field::Code>) {
    value = reader.code_of<T>(name);
  } else if constexpr (std::is_same_v<Kind, field::Count>) {
    value = reader.count(name);
  } else if constexpr (std::is_same_v<Kind, field::Price> || std::is_same_v<Kind, field::Money> ||
                       std::is_same_v<Kind, field::Amount>) {
    value = reader.amount(name);
  } else if constexpr (std::is_same_v<Kind, field::PhotoAddresses>) {
    value = reader.texts(name);
  } else if constexpr (std::is_same_v<Kind, field::Specifics>) {
    value = reader.text_map(name);
  } else {
    value = reader.text(name, /*allow_blank=*/std::is_same_v<Kind, field::Description>);
  }
  if (auto problem_found = problem(Kind{}, name, value)) throw bad_request(*problem_found);
  return value;
}

const std::vector<std::string_view>& listing_input_members() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list;
    for_each_caller_member([&](const auto& member) { list.push_back(member.wire); });
    return list;
  }();
  return names;
}

// Members that the service sets itself; a body that carries them is refused
// rather than silently ignored, so a caller learns which operation to use.
const std::vector<ServiceMember>& listing_service_members() {
  static const std::vector<ServiceMember> members = [] {
    std::vector<ServiceMember> list;
    for_each_listing_member([&](const auto& member) {
      if constexpr (!std::decay_t<decltype(member)>::set_by_caller) {
        list.push_back({member.wire, member.set_by});
      }
    });
    return list;
  }();
  return members;
}

}  // namespace

namespace {

// The members of a new listing, read from a body that may hold `members`.
NewListing read_new_listing(const Json& body, const std::vector<std::string_view>& members) {
  BodyReader reader(body, members, listing_service_members());
  NewListing listing;
  for_each_caller_member([&](const auto& member) {
    if (member.has(kRequired)) reader.require(member.wire);
  });
  for_each_caller_member([&](const auto& member) {
    using Member = std::decay_t<decltype(member)>;
    // Absent or null: an optional member stays out, the others keep their defaults.
    if (!member.has(kRequired) && (!reader.has(member.wire) || reader.is_null(member.wire))) return;
    listing.*member.field =
        read_member<typename Member::KindType, unwrapped_t<typename Member::Value>>(reader, member.wire);
  });
  return listing;
}

// An import row's members: a new listing's, and the stored listing it may name.
const std::vector<std::string_view>& import_row_members() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list = listing_input_members();
    list.push_back("id");
    list.push_back("listingId");
    return list;
  }();
  return names;
}

}  // namespace

NewListing parse_new_listing(const Json& body) { return read_new_listing(body, listing_input_members()); }

ListingChanges parse_listing_changes(const Json& body) {
  BodyReader reader(body, listing_input_members(), listing_service_members());
  ListingChanges changes;
  for_each_caller_member([&](const auto& member) {
    using Member = std::decay_t<decltype(member)>;
    reader.change(member.wire, changes.*member.change, [&](const char* name) {
      return read_member<typename Member::KindType, unwrapped_t<typename Member::Value>>(reader, name);
    });
  });
  return changes;
}

namespace {

Millis read_time(const BodyReader& reader, const char* name) {
  const auto at = parse_iso_timestamp(reader.text(name));
  if (!at) throw bad_request(std::string(name) + " must be a time such as 2026-02-09T14:03:11.512Z or a day such as 2026-02-09");
  return *at;
}

}  // namespace

Sale parse_sale(const Json& body) {
  BodyReader reader(body, {"soldPrice", "soldTo", "soldAt", "fees", "shippingCost"}, {});
  reader.require("soldPrice");
  Sale sale;
  sale.sold_price = reader.amount("soldPrice");
  reader.optional("soldTo", sale.sold_to, PW_READ(text));
  reader.optional("soldAt", sale.sold_at, [&](const char* n) { return read_time(reader, n); });
  reader.optional("fees", sale.fees, [&](const char* n) { return read_member<field::Money, double>(reader, n); });
  reader.optional("shippingCost", sale.shipping_cost,
                  [&](const char* n) { return read_member<field::Money, double>(reader, n); });
  return sale;
}

SaleChanges parse_sale_changes(const Json& body) {
  BodyReader reader(body, {"soldTo", "soldAt", "fees", "shippingCost"}, {});
  SaleChanges changes;
  reader.change("soldTo", changes.sold_to, PW_READ(text));
  reader.change("soldAt", changes.sold_at, [&](const char* n) { return read_time(reader, n); });
  reader.change("fees", changes.fees, [&](const char* n) { return read_member<field::Money, double>(reader, n); });
  reader.change("shippingCost", changes.shipping_cost,
                [&](const char* n) { return read_member<field::Money, double>(reader, n); });
  return changes;
}

FeeRates parse_fee_rates(const Json& body) {
  if (!body.is_object()) throw bad_request("The request body must be a JSON object");
  for (const auto& [name, value] : body.items()) {
    if (!parse_code<Marketplace>(name)) throw bad_request("Unknown member: " + name);
  }
  FeeRates rates{};
  for (std::size_t i = 0; i < rates.size(); ++i) {
    const std::string name(Codes<Marketplace>::all[i]);
    if (!body.contains(name) || body.at(name).is_null()) throw bad_request(name + " is required");
    BodyReader reader(body.at(name), {"percent", "fixed"}, {});
    reader.require("percent");
    reader.require("fixed");
    const Json& percent = body.at(name).at("percent");
    if (!percent.is_number() || !(percent.get<double>() >= 0 && percent.get<double>() <= 100)) {
      throw bad_request(name + ".percent must be a number from 0 to 100");
    }
    rates[i].percent = percent.get<double>();
    rates[i].fixed = read_member<field::Money, double>(reader, "fixed");
  }
  return rates;
}

PriceChange parse_price_change(const Json& body) {
  BodyReader reader(body, {"price", "reason"}, {});
  reader.require("price");
  PriceChange change;
  change.price = read_member<field::Price, double>(reader, "price");
  reader.optional("reason", change.reason, PW_READ(text));
  return change;
}

NewTemplate parse_new_template(const Json& body) {
  BodyReader reader(body, kTemplateInputMembers, kTemplateServiceMembers);
  for (const char* name : {"name", "marketplace", "titleTemplate", "descriptionTemplate"}) reader.require(name);
  NewTemplate t;
  t.name = reader.text("name");
  t.marketplace = reader.code_of<Marketplace>("marketplace");
  t.title_template = reader.text("titleTemplate");
  t.description_template = reader.text("descriptionTemplate", /*allow_blank=*/true);
  reader.optional("defaultShippingPrice", t.default_shipping_price, PW_READ(amount));
  reader.optional("defaultHandlingTime", t.default_handling_time, PW_READ(count));
  reader.optional("defaultFormat", t.default_format, PW_READ_CODE(ListingFormat));
  reader.optional("defaultCondition", t.default_condition, PW_READ_CODE(ItemCondition));
  reader.optional("bestOfferEnabled", t.best_offer_enabled, PW_READ(flag));
  if (reader.has("isActive") && !reader.is_null("isActive")) t.is_active = reader.flag("isActive");
  reader.optional("categoryName", t.category_name, [&](const char* n) { return reader.text(n, true); });
  return t;
}

TemplateChanges parse_template_changes(const Json& body) {
  BodyReader reader(body, kTemplateInputMembers, kTemplateServiceMembers);
  TemplateChanges c;
  reader.change("name", c.name, PW_READ(text));
  reader.change("marketplace", c.marketplace, PW_READ_CODE(Marketplace));
  reader.change("titleTemplate", c.title_template, PW_READ(text));
  reader.change("descriptionTemplate", c.description_template, [&](const char* n) { return reader.text(n, true); });
  reader.change("defaultShippingPrice", c.default_shipping_price, PW_READ(amount));
  reader.change("defaultHandlingTime", c.default_handling_time, PW_READ(count));
  reader.change("defaultFormat", c.default_format, PW_READ_CODE(ListingFormat));
  reader.change("defaultCondition", c.default_condition, PW_READ_CODE(ItemCondition));
  reader.change("bestOfferEnabled", c.best_offer_enabled, PW_READ(flag));
  reader.change("isActive", c.is_active, PW_READ(flag));
  reader.change("categoryName", c.category_name, [&](const char* n) { return reader.text(n, true); });
  return c;
}

#undef PW_READ
#undef PW_READ_CODE

namespace {

// One group of switches: exactly these members, each true or false.
template <typename Group>
void read_switches(const Json& body, const char* group_name, Group& group,
                   std::initializer_list<std::pair<const char*, bool Group::*>> switches) {
  const std::string group_text(group_name);
  if (!body.contains(group_name) || body.at(group_name).is_null()) throw bad_request(group_text + " is required");
  const Json& value = body.at(group_name);
  if (!value.is_object()) throw bad_request(group_text + " must be an object");
  for (const auto& [name, member] : value.items()) {
    bool known = false;
    for (const auto& entry : switches) known = known || name == entry.first;
    if (!known) throw bad_request("Unknown member: " + group_text + "." + name);
  }
  for (const auto& [name, member] : switches) {
    const std::string path = group_text + "." + name;
    if (!value.contains(name)) throw bad_request(path + " is required");
    if (!value.at(name).is_boolean()) throw bad_request(path + " must be true or false");
    group.*member = value.at(name).template get<bool>();
  }
}

}  // namespace

Settings parse_settings(const Json& body) {
  BodyReader reader(body, {"notifications", "automation"}, {});
  Settings s;
  using N = Settings::Notifications;
  using A = Settings::Automation;
  read_switches(body, "notifications", s.notifications,
                {{"newSale", &N::new_sale},
                 {"priceChange", &N::price_change},
                 {"lowStock", &N::low_stock},
                 {"dailyReport", &N::daily_report},
                 {"weeklyReport", &N::weekly_report}});
  read_switches(body, "automation", s.automation,
                {{"autoRelist", &A::auto_relist},
                 {"autoPriceReduction", &A::auto_price_reduction},
                 {"crossPost", &A::cross_post},
                 {"inventorySync", &A::inventory_sync}});
  return s;
}

std::vector<Marketplace> parse_cross_list(const Json& body) {
  BodyReader reader(body, {"marketplaces"}, {});
  reader.require("marketplaces");
  const Json& value = body.at("marketplaces");
  const std::string must = "marketplaces must be a list of " + code_list<Marketplace>();
  if (!value.is_array()) throw bad_request(must);
  if (value.empty()) throw bad_request("marketplaces must name at least one marketplace");
  std::vector<Marketplace> marketplaces;
  for (const Json& item : value) {
    const auto parsed = item.is_string() ? parse_code<Marketplace>(item.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) throw bad_request(must);
    for (auto seen : marketplaces) {
      if (seen == *parsed) throw bad_request("marketplaces names " + std::string(code(*parsed)) + " twice");
    }
    marketplaces.push_back(*parsed);
  }
  return marketplaces;
}

ListingBatch parse_batch(const Json& body) {
  BodyReader reader(body, {"action", "ids", "price", "percent"}, {});
  reader.require("action");
  reader.require("ids");
  ListingBatch batch;
  batch.action = reader.code_of<BatchAction>("action");

  const Json& ids = body.at("ids");
  if (!ids.is_array()) throw bad_request("ids must be a list of listing ids");
  if (ids.empty()) throw bad_request("ids must name at least one listing");
  if (ids.size() > kMaxBatchIds) {
    throw bad_request("ids must name at most " + std::to_string(kMaxBatchIds) + " listings");
  }
  batch.ids.reserve(ids.size());
  batch.id_texts.reserve(ids.size());
  for (const Json& item : ids) {
    if (!item.is_string()) throw bad_request("ids must hold only listing ids, such as \"42\"");
    const auto& text = item.get_ref<const std::string&>();
    batch.ids.push_back(parse_id(text).value_or(0));
    batch.id_texts.push_back(text);
  }
  std::vector<std::string> sorted = batch.id_texts;
  std::sort(sorted.begin(), sorted.end());
  if (auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
    throw bad_request("ids names " + *twice + " twice");
  }

  reader.optional("price", batch.price, [&](const char* n) { return read_member<field::Price, double>(reader, n); });
  if (reader.has("percent") && !reader.is_null("percent")) {
    const Json& value = body.at("percent");
    const double percent = value.is_number() ? value.get<double>() : std::nan("");
    if (!(percent >= kMinBatchPercent && percent <= kMaxBatchPercent)) {
      throw bad_request("percent must be a number from -90 to 1000");
    }
    batch.percent = percent;
  }
  if (batch.action == BatchAction::Price) {
    if (!batch.price && !batch.percent) throw bad_request("A price change needs price or percent");
    if (batch.price && batch.percent) throw bad_request("Give price or percent, not both");
  } else if (batch.price || batch.percent) {
    throw bad_request("price and percent belong only to the price action");
  }
  return batch;
}

// One row of an import: a body as for a new listing, which may name the
// stored listing it updates by "id" or "listingId". An id that names no
// listing (one from another store's export) is no fault: the row creates one.
ImportRow parse_import_row(const Json& row) {
  if (!row.is_object()) throw bad_request("The request body must be a JSON object");
  ImportRow parsed;
  if (auto id = row.find("id"); id != row.end() && !id->is_null()) {
    if (!id->is_string()) throw bad_request("id must be a text");
    parsed.id = parse_id(id->get_ref<const std::string&>());
  }
  if (auto reference = row.find("listingId"); reference != row.end() && !reference->is_null()) {
    if (!reference->is_string()) throw bad_request("listingId must be a text");
    parsed.listing_id = reference->get<std::string>();
  }
  parsed.listing = read_new_listing(row, import_row_members());
  // The members the row gives; an absent or null one leaves a stored
  // listing's member as it is.
  for_each_caller_member([&](const auto& member) {
    if (row.contains(member.wire) && !row.at(member.wire).is_null()) {
      parsed.changes.*member.change = parsed.listing.*member.field;
    }
  });
  return parsed;
}

ListingImport parse_import(const Json& body) {
  BodyReader reader(body, {"listings"}, {});
  reader.require("listings");
  const Json& rows = body.at("listings");
  if (!rows.is_array()) throw bad_request("listings must be a list of listings");
  if (rows.empty()) throw bad_request("listings must hold at least one listing");
  if (rows.size() > kMaxImportRows) {
    throw bad_request("listings must hold at most " + std::to_string(kMaxImportRows) + " listings");
  }
  ListingImport import;
  import.rows.reserve(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    try {
      import.rows.push_back(parse_import_row(rows[row]));
    } catch (const RequestError& e) {
      import.bad_rows.push_back({row, e.what()});
    }
  }
  return import;
}

}  // namespace pw
