// Pallets (lots bought whole): what the seller paid for one, and how that
// cost is split over its items. A listing belongs to the pallet its
// internalPalletId names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "records/codes.h"
#include "records/time_text.h"

namespace pw {

// How a pallet's cost is shared by the items that have none of their own.
enum class CostSplit { Equal, ByPrice };

template <>
struct Codes<CostSplit> {
  static constexpr std::string_view what = "split";
  static constexpr std::array<std::string_view, 2> all = {"EQUAL", "BY_PRICE"};
};

struct PalletRecord {
  std::string code;
  std::optional<std::string> name;
  std::optional<std::string> supplier;
  std::optional<Millis> purchased_at;  // the first millisecond of the purchase day
  double total_cost = 0;               // purchase, fees and freight
  CostSplit split = CostSplit::Equal;
  Millis created_at = 0;
  Millis updated_at = 0;
};

struct PalletChanges {
  std::optional<std::optional<std::string>> name;
  std::optional<std::optional<std::string>> supplier;
  std::optional<std::optional<Millis>> purchased_at;
  std::optional<double> total_cost;
  std::optional<CostSplit> split;
};

}  // namespace pw
