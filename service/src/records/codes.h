// The enumerations of the records, and their wire codes.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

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
  CrossListed,
  // A step on a marketplace done, or failed (detail: the marketplace's reason).
  Synced,
  SyncFailed
};
// Where a listing stands with its marketplace: only in Parcelwise, a remote
// step on its way, the marketplace up to date, or the last step refused.
enum class SyncState { Local, Pending, Synced, Failed };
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
  static constexpr std::array<std::string_view, 11> all = {
      "CREATED",       "UPDATED",  "PRICE_CHANGED", "PUBLISHED", "SOLD",       "ENDED",
      "ENDED_BY_SYNC", "RELISTED", "CROSS_LISTED",  "SYNCED",    "SYNC_FAILED"};
};
template <>
struct Codes<SyncState> {
  static constexpr std::string_view what = "syncState";
  static constexpr std::array<std::string_view, 4> all = {"LOCAL", "PENDING", "SYNCED", "FAILED"};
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

// A marketplace as a user reads its name: "eBay", "Facebook".
constexpr std::string_view label(Marketplace marketplace) {
  constexpr std::array<std::string_view, 7> labels = {"eBay",     "Amazon",  "Whatnot", "Mercari",
                                                      "Facebook", "Shopify", "Other"};
  return labels[static_cast<std::size_t>(marketplace)];
}

// A status as a user reads it: "Draft", "Relisted".
constexpr std::string_view label(ListingStatus status) {
  constexpr std::array<std::string_view, 5> labels = {"Draft", "Active", "Sold", "Ended", "Relisted"};
  return labels[static_cast<std::size_t>(status)];
}

}  // namespace pw
