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

#include "records/codes.h"
#include "records/listing.h"
#include "records/time_text.h"

namespace pw {

using Json = nlohmann::ordered_json;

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

struct Sale {
  double sold_price = 0;
  std::optional<std::string> sold_to;
  // When the sale took place (else when it is recorded), and what the
  // marketplace and the shipping took (fees default from the marketplace's
  // rates; see FeeRates).
  std::optional<Millis> sold_at = {};
  std::optional<double> fees = {};
  std::optional<double> shipping_cost = {};
};

// A sold listing's figures recorded afterwards; each member named is set.
struct SaleChanges {
  OptionalChange<std::string> sold_to;
  Change<Millis> sold_at;
  OptionalChange<double> fees;
  OptionalChange<double> shipping_cost;
};

// What each marketplace takes of a sale by default: a percentage of the
// price and a fixed amount. A new store takes nothing anywhere.
struct FeeRate {
  double percent = 0;
  double fixed = 0;
};
using FeeRates = std::array<FeeRate, code_count<Marketplace>()>;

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
  // Distinct, in the order given; 0 for a text that names no listing (no id
  // the service hands out looks like it), which gets a 404 of its own.
  std::vector<std::int64_t> ids;
  std::optional<double> price;
  std::optional<double> percent;
  // The ids as the request wrote them, for the answer.
  std::vector<std::string> id_texts = {};
};
inline constexpr std::size_t kMaxBatchIds = 1000;
inline constexpr double kMinBatchPercent = -90;
inline constexpr double kMaxBatchPercent = 1000;

// The rows of an import, each a body as for creating one listing. A row
// may name a stored listing by `id` or `listingId`: it then updates that
// listing's members that differ (an edit), and otherwise creates one, so
// that a spreadsheet exported from this store imports back into it, and
// one from another store into this one. A bad row does not stop the
// reading: every bad row is named, so that the user can mend the whole
// file at once.
struct ImportRowError {
  std::size_t row = 0;  // 0-based, in the order of the request
  std::string message;
};
struct ImportRow {
  NewListing listing;
  // The members the row gives, as the edit of a listing it names.
  ListingChanges changes;
  std::optional<std::int64_t> id;         // absent, or not an id the service hands out
  std::optional<std::string> listing_id;  // the listing's reference, "LS-20260209-0001"
};
struct ListingImport {
  std::vector<ImportRow> rows;           // every good row, in row order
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
SaleChanges parse_sale_changes(const Json& body);
// Every marketplace present, each {"percent": 0 to 100, "fixed": money}.
FeeRates parse_fee_rates(const Json& body);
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
// {"listings": [bodies as for parse_new_listing, each with an optional "id"
// or "listingId"]}, 1 to kMaxImportRows rows. Throws 400 for a malformed
// envelope; bad rows are collected, not thrown.
ListingImport parse_import(const Json& body);

// Wire forms; optional members are left out when absent, never null.
Json to_json(const Listing& listing);
Json to_json(const ListingTemplate& listing_template);
Json to_json(const ListingEvent& event);
Json to_json(const Settings& settings);
Json to_json(const FeeRates& rates);

// Appends exactly the text of to_json(listing).dump(), without building the
// JSON tree first: lists of listings are the service's busiest answer.
void append_json(std::string& out, const Listing& listing);

// The canonical text of a generated identifier; ids are decimal numbers
// without sign or leading zeros, anything else names no record.
std::string id_text(std::int64_t id);
std::optional<std::int64_t> parse_id(std::string_view text);

}  // namespace pw
