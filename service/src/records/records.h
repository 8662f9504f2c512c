// The records that cross the wire, their enumerations, and the checks that a
// request body passes before it reaches the store (parse.cpp). Each record's
// wire form is listed once, in wire.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/time_text.h"

namespace pw {

using Json = nlohmann::ordered_json;

enum class Marketplace { Ebay, Amazon, Whatnot, Mercari, Facebook, Shopify, Other };
enum class ListingStatus { Draft, Active, Sold, Ended, Relisted };
enum class ItemCondition { New, OpenBox, LikeNew, VeryGood, Good, Acceptable, ForParts };
enum class ListingFormat { FixedPrice, Auction, BestOffer };
enum class ListingEventKind {
  Created,
  Updated,
  PriceChanged,
  Published,
  Sold,
  Ended,
  EndedBySync,
  Relisted,
  CrossListed
};
// What one batch request does to each of its listings.
enum class BatchAction { Publish, End, Relist, Delete, Price };

// The wire codes of each enumeration, in their fixed order; maps and lists
// that name every code (byStatus, byMarketplace, ...) follow this order.
template <typename E>
struct Codes;
template <>
struct Codes<Marketplace> {
  static constexpr std::string_view what = "marketplace";
  static constexpr std::array<std::string_view, 7> all = {"EBAY",     "AMAZON",  "WHATNOT", "MERCARI",
                                                          "FACEBOOK", "SHOPIFY", "OTHER"};
};
template <>
struct Codes<ListingStatus> {
  static constexpr std::string_view what = "status";
  static constexpr std::array<std::string_view, 5> all = {"DRAFT", "ACTIVE", "SOLD", "ENDED", "RELISTED"};
};
template <>
struct Codes<ItemCondition> {
  static constexpr std::string_view what = "condition";
  static constexpr std::array<std::string_view, 7> all = {"NEW",  "OPEN_BOX",   "LIKE_NEW", "VERY_GOOD",
                                                          "GOOD", "ACCEPTABLE", "FOR_PARTS"};
};
template <>
struct Codes<ListingFormat> {
  static constexpr std::string_view what = "format";
  static constexpr std::array<std::string_view, 3> all = {"FIXED_PRICE", "AUCTION", "BEST_OFFER"};
};
template <>
struct Codes<ListingEventKind> {
  static constexpr std::string_view what = "event";
  static constexpr std::array<std::string_view, 9> all = {
      "CREATED", "UPDATED", "PRICE_CHANGED", "PUBLISHED", "SOLD", "ENDED", "ENDED_BY_SYNC", "RELISTED", "CROSS_LISTED"};
};

template <>
struct Codes<BatchAction> {
  static constexpr std::string_view what = "action";
  static constexpr std::array<std::string_view, 5> all = {"publish", "end", "relist", "delete", "price"};
};

template <typename E>
constexpr std::size_t code_count() {
  return Codes<E>::all.size();
}

template <typename E>
constexpr std::string_view code(E value) {
  return Codes<E>::all[static_cast<std::size_t>(value)];
}

template <typename E>
std::optional<E> parse_code(std::string_view text) {
  for (std::size_t i = 0; i < Codes<E>::all.size(); ++i) {
    if (Codes<E>::all[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// "EBAY, AMAZON, ..." for error messages.
template <typename E>
std::string code_list() {
  std::string list;
  for (auto c : Codes<E>::all) {
    if (!list.empty()) list += ", ";
    list += c;
  }
  return list;
}

struct NewTemplate {
  std::string name;
  Marketplace marketplace = Marketplace::Ebay;
  std::string title_template;
  std::string description_template;
  std::optional<double> default_shipping_price;
  std::optional<std::int64_t> default_handling_time;
  std::optional<ListingFormat> default_format;
  std::optional<ItemCondition> default_condition;
  std::optional<bool> best_offer_enabled;
  bool is_active = true;
  std::optional<std::string> category_name;
};

// A stored template: what was asked for, plus what the store adds.
struct ListingTemplate : NewTemplate {
  std::int64_t id = 0;
  Millis created_at = 0;
  Millis updated_at = 0;
};

// A member that a PATCH body may leave alone, set, or (for optional members,
// with JSON null) remove.
template <typename T>
using Change = std::optional<T>;
template <typename T>
using OptionalChange = std::optional<std::optional<T>>;

// What a caller gives a new listing; the members of each record and their
// rules are listed once, in listing_members.h.
struct NewListing {
  std::string pwid;
  std::optional<std::string> internal_pallet_id;
  Marketplace marketplace = Marketplace::Ebay;
  std::string title;
  std::optional<std::string> description;
  double price = 0;
  std::optional<double> original_price;
  // What the item cost the seller, where known.
  std::optional<double> cost_of_goods;
  ItemCondition condition = ItemCondition::New;
  ListingFormat format = ListingFormat::FixedPrice;
  std::int64_t views = 0;
  std::optional<std::int64_t> watchers;
  std::optional<std::vector<std::string>> photo_urls;
  std::optional<std::string> external_url;
};

// A stored listing: what was asked for, plus what the service sets.
struct Listing : NewListing {
  std::int64_t id = 0;
  std::string listing_id;
  ListingStatus status = ListingStatus::Draft;
  std::optional<double> sold_price;
  std::optional<std::string> sold_to;
  Millis created_at = 0;
  Millis updated_at = 0;
  // Kept for the statistics; not part of the wire record.
  std::optional<Millis> sold_at;
};

struct ListingChanges {
  Change<std::string> pwid;
  OptionalChange<std::string> internal_pallet_id;
  Change<Marketplace> marketplace;
  Change<std::string> title;
  OptionalChange<std::string> description;
  Change<double> price;
  OptionalChange<double> original_price;
  OptionalChange<double> cost_of_goods;
  Change<ItemCondition> condition;
  Change<ListingFormat> format;
  Change<std::int64_t> views;
  OptionalChange<std::int64_t> watchers;
  OptionalChange<std::vector<std::string>> photo_urls;
  OptionalChange<std::string> external_url;
};

struct Sale {
  double sold_price = 0;
  std::optional<std::string> sold_to;
};

struct PriceChange {
  double price = 0;
  std::optional<std::string> reason;
};

// One entry of a listing's history.
struct ListingEvent {
  Millis at = 0;
  ListingEventKind event = ListingEventKind::Created;
  std::optional<std::string> detail;
};

// The user's preferences; a new store holds these defaults.
struct Settings {
  struct Notifications {
    bool new_sale = true;
    bool price_change = true;
    bool low_stock = false;
    bool daily_report = true;
    bool weekly_report = true;
  } notifications;
  struct Automation {
    bool auto_relist = true;
    bool auto_price_reduction = false;
    bool cross_post = true;
    bool inventory_sync = true;
  } automation;
};

// One action on many listings. For Price, exactly one of `price` (the new
// asking price) and `percent` (a change relative to each listing's price).
struct ListingBatch {
  BatchAction action = BatchAction::Publish;
  std::vector<std::int64_t> ids;  // distinct, in the order given
  std::optional<double> price;
  std::optional<double> percent;
};
inline constexpr std::size_t kMaxBatchIds = 1000;
inline constexpr double kMinBatchPercent = -90;
inline constexpr double kMaxBatchPercent = 1000;

// The rows of an import, each a body as for creating one listing. A bad row
// does not stop the reading: every bad row is named, so that the user can
// mend the whole file at once.
struct ImportRowError {
  std::size_t row = 0;  // 0-based, in the order of the request
  std::string message;
};
struct ListingImport {
  std::vector<NewListing> listings;      // every good row, in row order
  std::vector<ImportRowError> bad_rows;  // empty when every row is good
};
inline constexpr std::size_t kMaxImportRows = 10'000;

struct TemplateChanges {
  Change<std::string> name;
  Change<Marketplace> marketplace;
  Change<std::string> title_template;
  Change<std::string> description_template;
  OptionalChange<double> default_shipping_price;
  OptionalChange<std::int64_t> default_handling_time;
  OptionalChange<ListingFormat> default_format;
  OptionalChange<ItemCondition> default_condition;
  OptionalChange<bool> best_offer_enabled;
  Change<bool> is_active;
  OptionalChange<std::string> category_name;
};

// Request bodies: each throws a 400 RequestError that names the member at
// fault (missing, wrong type, unknown code, not a finite number >= 0, set by
// the service, or not a member of the record at all).
NewListing parse_new_listing(const Json& body);
ListingChanges parse_listing_changes(const Json& body);
Sale parse_sale(const Json& body);
PriceChange parse_price_change(const Json& body);
NewTemplate parse_new_template(const Json& body);
TemplateChanges parse_template_changes(const Json& body);
// Every member present, each true or false.
Settings parse_settings(const Json& body);
// {"marketplaces": [codes]}: at least one, none twice.
std::vector<Marketplace> parse_cross_list(const Json& body);
// {"action", "ids", "price"?, "percent"?}; see ListingBatch. Throws 400 for
// anything malformed, so a batch either runs as asked or not at all.
ListingBatch parse_batch(const Json& body);
// {"listings": [bodies as for parse_new_listing]}, 1 to kMaxImportRows rows.
// Throws 400 for a malformed envelope; bad rows are collected, not thrown.
ListingImport parse_import(const Json& body);

// Wire forms; optional members are left out when absent, never null.
Json to_json(const Listing& listing);
Json to_json(const ListingTemplate& listing_template);
Json to_json(const ListingEvent& event);
Json to_json(const Settings& settings);

// Appends exactly the text of to_json(listing).dump(), without building the
// JSON tree first: lists of listings are the service's busiest answer.
void append_json(std::string& out, const Listing& listing);

// The canonical text of a generated identifier; ids are decimal numbers
// without sign or leading zeros, anything else names no record.
std::string id_text(std::int64_t id);
std::optional<std::int64_t> parse_id(std::string_view text);

}  // namespace pw
