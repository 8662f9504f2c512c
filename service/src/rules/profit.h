// What each item, pallet and marketplace earned. An item (a pwid) costs its
// own costOfGoods where the seller set one, else its share of its pallet's
// cost; a sale earns its price less that cost, the marketplace's fees and
// the shipping. As in a seller's books, an unsold item is stock, not yet a
// cost: the cost of an item counts when it sells, once however many of its
// listings sold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "records/codes.h"
#include "records/pallets.h"
#include "records/time_text.h"

namespace pw {

// One listing, as far as its earnings go.
struct CostRow {
  std::int64_t id = 0;
  std::string pwid;
  std::string title;
  std::optional<std::string> pallet;
  Marketplace marketplace = Marketplace::Ebay;
  double price = 0;
  ListingStatus status = ListingStatus::Draft;
  std::optional<double> sold_price;
  std::optional<Millis> sold_at;
  std::optional<double> fees;
  std::optional<double> shipping_cost;
  std::optional<double> cost_of_goods;
};

struct ItemCost {
  std::string pwid;
  std::string title;  // its first listing's
  std::optional<std::string> pallet;
  std::vector<std::int64_t> listing_ids;  // in id order
  double price = 0;   // its first listing's asking price (what BY_PRICE weighs)
  double cost = 0;    // in cents' precision
  bool own_cost = false;
  ListingStatus status = ListingStatus::Draft;  // its furthest: SOLD, live, ENDED, DRAFT
  // Its first sale, if any.
  std::optional<double> sold_price;
  std::optional<double> fees;
  std::optional<double> shipping_cost;
};

// One sold listing; `cost` is its item's cost on the item's first sale, 0
// on any later one (an item sold twice was bought once).
struct SaleEntry {
  std::int64_t listing = 0;
  std::size_t item = 0;  // its place in ProfitBook::items
  std::string pwid;
  std::optional<std::string> pallet;
  Marketplace marketplace = Marketplace::Ebay;
  Millis sold_at = 0;
  double revenue = 0;
  double cost = 0;
  double fees = 0;
  double shipping_cost = 0;
};

// Everything the earnings read, worked out once from the listings and the
// pallet records. It points into itself, so it is shared, never copied.
struct ProfitBook {
  ProfitBook() = default;
  ProfitBook(const ProfitBook&) = delete;
  ProfitBook& operator=(const ProfitBook&) = delete;

  std::vector<PalletRecord> pallets;  // recorded, by code
  std::vector<ItemCost> items;        // by pwid
  std::vector<SaleEntry> sales;       // by sale time, then listing
  // Each pallet code's items (by pwid) and sales (by sale time): a pallet's
  // figures read its own, not every item's.
  std::map<std::string, std::vector<const ItemCost*>> items_by_pallet;
  std::map<std::string, std::vector<const SaleEntry*>> sales_by_pallet;
};

std::shared_ptr<const ProfitBook> build_profit_book(const std::vector<CostRow>& rows,
                                                    std::vector<PalletRecord> pallets);

// `total` in whole cents shared by `weights` in proportion, each share a
// whole number of cents, the shares adding up to `total` exactly (the cents
// left by rounding down go to the largest remainders, the first of equal
// ones first). Equal weights when every weight is 0.
std::vector<std::int64_t> shares_in_cents(std::int64_t total, const std::vector<double>& weights);

struct Earnings {
  std::int64_t items_sold = 0;
  double revenue = 0;
  double cost_of_goods = 0;
  double fees = 0;
  double shipping_cost = 0;
  double profit = 0;
  std::optional<double> roi;  // profit / cost_of_goods; none when nothing cost anything
};

enum class ProfitGrouping { Pallet, Marketplace, Month, Item };

struct EarningsRow {
  std::optional<std::string> key;  // none: sales of items in no pallet
  std::optional<std::string> label;
  Earnings earnings;
};

struct ProfitReport {
  std::vector<EarningsRow> rows;
  Earnings totals;
};

// The sales of the last `days` UTC days up to the one holding `now`.
ProfitReport profit_report(const ProfitBook& book, ProfitGrouping by, int days, Millis now);

struct PalletFigures {
  std::int64_t items = 0;
  std::int64_t listed = 0;
  std::int64_t sold = 0;
  double revenue = 0;
  double fees = 0;
  double shipping_cost = 0;
  double cost_of_goods_sold = 0;
  double profit = 0;
  std::optional<double> roi;
  std::optional<double> sell_through;
  double unsold_cost = 0;
  double recovered = 0;  // revenue less fees and shipping
  std::optional<double> recovered_ratio;
};

struct PalletView {
  PalletRecord record;
  bool recorded = false;
  PalletFigures figures;
  std::vector<const ItemCost*> items;  // by pwid
};

// Every pallet a record or a listing names, newest purchase first, then by code.
std::vector<PalletView> pallet_views(const ProfitBook& book);
std::optional<PalletView> pallet_view(const ProfitBook& book, const std::string& code);

}  // namespace pw
