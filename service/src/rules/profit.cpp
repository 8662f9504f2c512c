#include "rules/profit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "rules/money.h"

namespace pw {

namespace {

std::int64_t cents(double amount) { return static_cast<std::int64_t>(std::llround(amount * 100)); }

// How far an item got: a sale outranks a live listing, which outranks an
// ended one, which outranks a draft.
int rank(ListingStatus status) {
  switch (status) {
    case ListingStatus::Sold:
      return 3;
    case ListingStatus::Active:
    case ListingStatus::Relisted:
      return 2;
    case ListingStatus::Ended:
      return 1;
    case ListingStatus::Draft:
      return 0;
  }
  return 0;
}

void add(Earnings& e, const SaleEntry& sale) {
  ++e.items_sold;
  e.revenue += sale.revenue;
  e.cost_of_goods += sale.cost;
  e.fees += sale.fees;
  e.shipping_cost += sale.shipping_cost;
}

void finish(Earnings& e) {
  e.revenue = whole_cents(e.revenue);
  e.cost_of_goods = whole_cents(e.cost_of_goods);
  e.fees = whole_cents(e.fees);
  e.shipping_cost = whole_cents(e.shipping_cost);
  e.profit = whole_cents(e.revenue - e.cost_of_goods - e.fees - e.shipping_cost);
  e.roi = e.cost_of_goods > 0 ? std::optional<double>(e.profit / e.cost_of_goods) : std::nullopt;
}

}  // namespace

std::vector<std::int64_t> shares_in_cents(std::int64_t total, const std::vector<double>& weights) {
  std::vector<std::int64_t> shares(weights.size(), 0);
  if (weights.empty() || total <= 0) return shares;
  double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  std::vector<double> w = weights;
  if (!(sum > 0)) {
    std::fill(w.begin(), w.end(), 1.0);
    sum = static_cast<double>(w.size());
  }
  std::vector<std::pair<double, std::size_t>> remainders;
  std::int64_t given = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const double exact = static_cast<double>(total) * w[i] / sum;
    shares[i] = static_cast<std::int64_t>(std::floor(exact));
    given += shares[i];
    remainders.push_back({exact - static_cast<double>(shares[i]), i});
  }
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; given < total && k < remainders.size(); ++k, ++given) ++shares[remainders[k].second];
  return shares;
}

std::shared_ptr<const ProfitBook> build_profit_book(const std::vector<CostRow>& rows,
                                                    std::vector<PalletRecord> pallets) {
  auto built = std::make_shared<ProfitBook>();
  ProfitBook& book = *built;
  std::sort(pallets.begin(), pallets.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  book.pallets = std::move(pallets);

  // The items, from their listings in id order: the first listing speaks for
  // the item's title, price and pallet; the first that has a cost, for its cost.
  std::vector<const CostRow*> ordered;
  ordered.reserve(rows.size());
  for (const CostRow& row : rows) ordered.push_back(&row);
  std::sort(ordered.begin(), ordered.end(), [](const CostRow* a, const CostRow* b) { return a->pwid != b->pwid ? a->pwid < b->pwid : a->id < b->id; });
  std::unordered_map<std::string, std::size_t> index;
  index.reserve(rows.size());
  for (const CostRow* row : ordered) {
    if (book.items.empty() || book.items.back().pwid != row->pwid) {
      index.emplace(row->pwid, book.items.size());
      ItemCost& fresh = book.items.emplace_back();
      fresh.pwid = row->pwid;
      fresh.title = row->title;
      fresh.price = row->price;
    }
    ItemCost& item = book.items.back();
    if (!item.pallet && row->pallet) item.pallet = row->pallet;
    item.listing_ids.push_back(row->id);
    if (rank(row->status) > rank(item.status)) item.status = row->status;
    if (!item.own_cost && row->cost_of_goods) {
      item.cost = whole_cents(*row->cost_of_goods);
      item.own_cost = true;
    }
  }

  std::map<std::string, std::vector<ItemCost*>> by_pallet;
  for (ItemCost& item : book.items) {
    if (item.pallet) by_pallet[*item.pallet].push_back(&item);
  }
  // Each recorded pallet's cost, less its items' own costs, over the others.
  for (const PalletRecord& pallet : book.pallets) {
    std::vector<ItemCost*> sharing;
    std::int64_t own_total = 0;
    for (ItemCost* item : by_pallet[pallet.code]) {
      if (item->own_cost) {
        own_total += cents(item->cost);
      } else {
        sharing.push_back(item);
      }
    }
    std::vector<double> weights;
    for (const ItemCost* item : sharing) weights.push_back(pallet.split == CostSplit::ByPrice ? item->price : 1.0);
    const auto shares = shares_in_cents(std::max<std::int64_t>(0, cents(pallet.total_cost) - own_total), weights);
    for (std::size_t i = 0; i < sharing.size(); ++i) sharing[i]->cost = static_cast<double>(shares[i]) / 100;
  }

  // The sales, oldest first; an item's cost goes with its first.
  for (const CostRow& row : rows) {
    if (row.status != ListingStatus::Sold) continue;
    SaleEntry sale;
    sale.listing = row.id;
    sale.item = index.at(row.pwid);
    sale.pwid = row.pwid;
    sale.marketplace = row.marketplace;
    sale.sold_at = row.sold_at.value_or(0);
    sale.revenue = row.sold_price.value_or(0);
    sale.fees = row.fees.value_or(0);
    sale.shipping_cost = row.shipping_cost.value_or(0);
    book.sales.push_back(sale);
  }
  std::sort(book.sales.begin(), book.sales.end(), [](const SaleEntry& a, const SaleEntry& b) {
    return a.sold_at != b.sold_at ? a.sold_at < b.sold_at : a.listing < b.listing;
  });
  for (SaleEntry& sale : book.sales) {
    ItemCost& item = book.items[sale.item];
    sale.pallet = item.pallet;
    if (!item.sold_price) {
      sale.cost = item.cost;
      item.sold_price = sale.revenue;
      item.fees = sale.fees;
      item.shipping_cost = sale.shipping_cost;
    }
  }
  for (auto& [code, items] : by_pallet) book.items_by_pallet[code].assign(items.begin(), items.end());
  for (const SaleEntry& sale : book.sales) {
    if (sale.pallet) book.sales_by_pallet[*sale.pallet].push_back(&sale);
  }
  return built;
}

ProfitReport profit_report(const ProfitBook& book, ProfitGrouping by, int days, Millis now) {
  const Millis from = day_start(now) - static_cast<Millis>(days - 1) * kMillisPerDay;
  ProfitReport report;
  if (by == ProfitGrouping::Item) {
    // Many groups: by the item's place, not by a text key.
    std::vector<Earnings> per_item(book.items.size());
    std::vector<bool> sold(book.items.size(), false);
    for (const SaleEntry& sale : book.sales) {
      if (sale.sold_at < from) continue;
      add(per_item[sale.item], sale);
      add(report.totals, sale);
      sold[sale.item] = true;
    }
    for (std::size_t i = 0; i < per_item.size(); ++i) {
      if (!sold[i]) continue;
      finish(per_item[i]);
      report.rows.push_back({book.items[i].pwid, book.items[i].title, per_item[i]});
    }
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [](const auto& a, const auto& b) { return a.earnings.profit > b.earnings.profit; });
    finish(report.totals);
    return report;
  }
  std::map<std::optional<std::string>, Earnings> groups;
  for (const SaleEntry& sale : book.sales) {
    if (sale.sold_at < from) continue;
    std::optional<std::string> key;
    switch (by) {
      case ProfitGrouping::Pallet:
        key = sale.pallet;
        break;
      case ProfitGrouping::Marketplace:
        key = std::string(code(sale.marketplace));
        break;
      case ProfitGrouping::Month:
        key = iso_day(sale.sold_at).substr(0, 7);
        break;
      case ProfitGrouping::Item:
        break;  // above
    }
    add(groups[key], sale);
    add(report.totals, sale);
  }
  for (auto& [key, earnings] : groups) {
    finish(earnings);
    report.rows.push_back({key, std::nullopt, earnings});
  }
  finish(report.totals);
  return report;
}

namespace {

PalletView view_of(const ProfitBook& book, PalletRecord record, bool recorded) {
  PalletView view;
  view.record = std::move(record);
  view.recorded = recorded;
  PalletFigures& f = view.figures;
  static const std::vector<const ItemCost*> no_items;
  static const std::vector<const SaleEntry*> no_sales;
  const auto items = book.items_by_pallet.find(view.record.code);
  for (const ItemCost* item : items == book.items_by_pallet.end() ? no_items : items->second) {
    view.items.push_back(item);
    ++f.items;
    if (item->status != ListingStatus::Draft) ++f.listed;
    if (item->sold_price) {
      ++f.sold;
      f.cost_of_goods_sold += item->cost;
    } else {
      f.unsold_cost += item->cost;
    }
  }
  // Every sale counts its money, a second sale of an item too.
  const auto sales = book.sales_by_pallet.find(view.record.code);
  for (const SaleEntry* sale : sales == book.sales_by_pallet.end() ? no_sales : sales->second) {
    f.revenue += sale->revenue;
    f.fees += sale->fees;
    f.shipping_cost += sale->shipping_cost;
  }
  f.revenue = whole_cents(f.revenue);
  f.fees = whole_cents(f.fees);
  f.shipping_cost = whole_cents(f.shipping_cost);
  f.cost_of_goods_sold = whole_cents(f.cost_of_goods_sold);
  f.unsold_cost = whole_cents(f.unsold_cost);
  f.profit = whole_cents(f.revenue - f.cost_of_goods_sold - f.fees - f.shipping_cost);
  if (f.cost_of_goods_sold > 0) f.roi = f.profit / f.cost_of_goods_sold;
  if (f.items > 0) f.sell_through = static_cast<double>(f.sold) / static_cast<double>(f.items);
  f.recovered = whole_cents(f.revenue - f.fees - f.shipping_cost);
  if (view.record.total_cost > 0) f.recovered_ratio = f.recovered / view.record.total_cost;
  return view;
}

}  // namespace

std::vector<PalletView> pallet_views(const ProfitBook& book) {
  std::map<std::string, bool> codes;  // code -> recorded
  for (const PalletRecord& p : book.pallets) codes[p.code] = true;
  for (const auto& [code, items] : book.items_by_pallet) codes.try_emplace(code, false);
  std::vector<PalletView> views;
  for (const auto& entry : codes) {
    const std::string& code = entry.first;
    PalletRecord record;
    record.code = code;
    if (entry.second) {
      record = *std::find_if(book.pallets.begin(), book.pallets.end(), [&](const auto& p) { return p.code == code; });
    }
    views.push_back(view_of(book, std::move(record), entry.second));
  }
  std::stable_sort(views.begin(), views.end(), [](const PalletView& a, const PalletView& b) {
    const Millis pa = a.record.purchased_at.value_or(std::numeric_limits<Millis>::min());
    const Millis pb = b.record.purchased_at.value_or(std::numeric_limits<Millis>::min());
    return pa > pb;
  });
  return views;
}

std::optional<PalletView> pallet_view(const ProfitBook& book, const std::string& code) {
  for (const PalletRecord& p : book.pallets) {
    if (p.code == code) return view_of(book, p, true);
  }
  if (book.items_by_pallet.count(code) == 0) return std::nullopt;
  PalletRecord record;
  record.code = code;
  return view_of(book, std::move(record), false);
}

}  // namespace pw
