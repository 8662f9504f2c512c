// The listing record: what a caller gives a new listing (NewListing), what
// a stored one adds (Listing), what a PATCH may change (ListingChanges), and
// the table of its members.
//
// The table lists every member once: its name on the wire, its column in
// the stores, the field that holds it, the field of a PATCH that changes it,
// its kind (which says what it may hold, see field_rules.h) and how the
// service treats it. Parsing, both serialisers, merging an edit, the
// history's list of changed members, the cross-listed copy and both stores'
// column lists and row mappings are all driven by it, so a new member is
// its fields and a line here, and a column in each store's migrations.
// The table's order is the wire order, and the order in which a body's
// members are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "records/codes.h"
#include "records/field_rules.h"
#include "records/time_text.h"

namespace pw {

// A member that a PATCH body may leave alone, set, or (for optional members,
// with JSON null) remove.
template <typename T>
using Change = std::optional<T>;
template <typename T>
using OptionalChange = std::optional<std::optional<T>>;

// A marketplace category's item specifics, name to value ("Brand": "Apple").
using ItemSpecifics = std::map<std::string, std::string>;

// What a caller gives a new listing.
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
  // The marketplace's category for the listing, and the item specifics it
  // asks for (eBay will not publish without them).
  std::optional<std::string> category_id;
  std::optional<ItemSpecifics> item_specifics;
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
  // A sale's figures: when, and what the marketplace and the shipping took.
  std::optional<Millis> sold_at;
  std::optional<double> fees;
  std::optional<double> shipping_cost;
  // The listing on its marketplace: its id there (eBay: the offer), and
  // how the last remote step went.
  std::optional<std::string> external_id;
  SyncState sync_state = SyncState::Local;
  std::optional<std::string> sync_error;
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
  OptionalChange<std::string> category_id;
  OptionalChange<ItemSpecifics> item_specifics;
};


enum ListingMemberFlag : unsigned {
  kRequired = 1u << 0,     // a new listing must name it
  kCrossListed = 1u << 1,  // a cross-listed copy takes it from its source
  kFixed = 1u << 2,        // set once, when the listing is created
};

// `Owner` is NewListing for what a caller gives, Listing for what the
// service sets; `Change` is the member's field in ListingChanges, or
// std::nullptr_t when no PATCH may name it.
template <typename Owner, typename T, typename Kind, typename Change>
struct ListingMember {
  using Value = T;
  using KindType = Kind;
  static constexpr bool set_by_caller = !std::is_same_v<Change, std::nullptr_t>;

  const char* wire;    // its name on the wire
  const char* column;  // the same in both stores
  T Owner::*field;
  Change change;
  unsigned flags = 0;
  // For members the service sets: why a body may not name it.
  const char* set_by = nullptr;

  bool has(ListingMemberFlag flag) const { return (flags & flag) != 0; }
};

template <typename Kind, typename T, typename C>
constexpr auto caller_member(const char* wire, const char* column, T NewListing::*field, C ListingChanges::*change,
                             unsigned flags = 0) {
  return ListingMember<NewListing, T, Kind, C ListingChanges::*>{wire, column, field, change, flags, nullptr};
}

template <typename Kind, typename T>
constexpr auto service_member(const char* wire, const char* column, T Listing::*field, const char* set_by,
                              unsigned flags = 0) {
  return ListingMember<Listing, T, Kind, std::nullptr_t>{wire, column, field, nullptr, flags, set_by};
}

inline constexpr const char* kSetByTheService = "is set by the service";
inline constexpr const char* kSetByTheMarketplace = "is set from the marketplace's answers";

inline constexpr auto kListingMembers = std::tuple{
    service_member<field::Id>("id", "id", &Listing::id, kSetByTheService, kFixed),
    service_member<field::Reference>("listingId", "listing_id", &Listing::listing_id, kSetByTheService, kFixed),
    caller_member<field::Text>("pwid", "pwid", &NewListing::pwid, &ListingChanges::pwid, kRequired | kCrossListed),
    caller_member<field::PalletCode>("internalPalletId", "internal_pallet_id", &NewListing::internal_pallet_id,
                                     &ListingChanges::internal_pallet_id, kCrossListed),
    caller_member<field::Code>("marketplace", "marketplace", &NewListing::marketplace, &ListingChanges::marketplace,
                               kRequired),
    caller_member<field::Title>("title", "title", &NewListing::title, &ListingChanges::title,
                                kRequired | kCrossListed),
    caller_member<field::Description>("description", "description", &NewListing::description,
                                      &ListingChanges::description, kCrossListed),
    caller_member<field::Price>("price", "price", &NewListing::price, &ListingChanges::price,
                                kRequired | kCrossListed),
    caller_member<field::Money>("originalPrice", "original_price", &NewListing::original_price,
                                &ListingChanges::original_price),
    caller_member<field::Money>("costOfGoods", "cost_of_goods", &NewListing::cost_of_goods,
                                &ListingChanges::cost_of_goods, kCrossListed),
    caller_member<field::Code>("condition", "condition", &NewListing::condition, &ListingChanges::condition,
                               kRequired | kCrossListed),
    service_member<field::Code>("status", "status", &Listing::status,
                                "changes only through publish, sold, end and relist"),
    caller_member<field::Code>("format", "format", &NewListing::format, &ListingChanges::format, kCrossListed),
    caller_member<field::Count>("views", "views", &NewListing::views, &ListingChanges::views),
    caller_member<field::Count>("watchers", "watchers", &NewListing::watchers, &ListingChanges::watchers),
    service_member<field::Amount>("soldPrice", "sold_price", &Listing::sold_price,
                                  "is set by marking the listing sold"),
    service_member<field::Text>("soldTo", "sold_to", &Listing::sold_to, "is set by marking the listing sold"),
    service_member<field::Timestamp>("soldAt", "sold_at", &Listing::sold_at, "is set by marking the listing sold"),
    service_member<field::Money>("fees", "fees", &Listing::fees, "is set by marking the listing sold"),
    service_member<field::Money>("shippingCost", "shipping_cost", &Listing::shipping_cost,
                                 "is set by marking the listing sold"),
    caller_member<field::PhotoAddresses>("photoUrls", "photo_urls", &NewListing::photo_urls, &ListingChanges::photo_urls,
                                       kCrossListed),
    caller_member<field::WebAddress>("externalUrl", "external_url", &NewListing::external_url,
                                     &ListingChanges::external_url),
    caller_member<field::Text>("categoryId", "category_id", &NewListing::category_id, &ListingChanges::category_id),
    caller_member<field::Specifics>("itemSpecifics", "item_specifics", &NewListing::item_specifics,
                                    &ListingChanges::item_specifics),
    service_member<field::Text>("externalId", "external_id", &Listing::external_id, kSetByTheMarketplace),
    service_member<field::Code>("syncState", "sync_state", &Listing::sync_state, kSetByTheMarketplace),
    service_member<field::Text>("syncError", "sync_error", &Listing::sync_error, kSetByTheMarketplace),
    service_member<field::Timestamp>("createdAt", "created_at", &Listing::created_at, kSetByTheService, kFixed),
    service_member<field::Timestamp>("updatedAt", "updated_at", &Listing::updated_at, kSetByTheService),
};

inline constexpr std::size_t kListingMemberCount = std::tuple_size_v<std::remove_const_t<decltype(kListingMembers)>>;

// Calls visit(member) for each member, in the table's order.
template <typename Visit>
constexpr void for_each_listing_member(Visit&& visit) {
  std::apply([&](const auto&... member) { (visit(member), ...); }, kListingMembers);
}

// Only the members a caller may set (those of NewListing and ListingChanges).
template <typename Visit>
constexpr void for_each_caller_member(Visit&& visit) {
  for_each_listing_member([&](const auto& member) {
    if constexpr (std::decay_t<decltype(member)>::set_by_caller) visit(member);
  });
}

// The value type a member holds, without its std::optional.
template <typename T>
struct Unwrapped {
  using type = T;
};
template <typename T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};
template <typename T>
using unwrapped_t = typename Unwrapped<T>::type;

template <typename T>
inline constexpr bool is_optional_v = !std::is_same_v<unwrapped_t<T>, T>;

// "id, listing_id, pwid, ...": every column, in the table's order, for
// queries that read whole listings; the row mappings read them in this order.
const std::string& listing_columns();
// The position of a column in listing_columns().
int listing_column_index(std::string_view column);

}  // namespace pw
