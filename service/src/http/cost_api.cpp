// The API of costs: pallets and what they, the marketplaces and the months
// earned (rules/profit.h does the sums).
#include <cmath>

#include "http/api.h"
#include "http/api_call.h"
#include "records/errors.h"
#include "records/field_rules.h"
#include "rules/money.h"

namespace pw {

namespace {

Json optional_number(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json earnings_json(const Earnings& e) {
  return {{"itemsSold", e.items_sold},   {"revenue", e.revenue},
          {"costOfGoods", e.cost_of_goods}, {"fees", e.fees},
          {"shippingCost", e.shipping_cost}, {"profit", e.profit},
          {"roi", optional_number(e.roi)}};
}

Json pallet_json(const PalletView& view) {
  const PalletRecord& p = view.record;
  Json j = Json::object();
  j["code"] = p.code;
  if (p.name) j["name"] = *p.name;
  if (p.supplier) j["supplier"] = *p.supplier;
  if (p.purchased_at) j["purchasedAt"] = iso_day(*p.purchased_at);
  j["totalCost"] = p.total_cost;
  j["split"] = code(p.split);
  j["recorded"] = view.recorded;
  const PalletFigures& f = view.figures;
  j["figures"] = {{"items", f.items},
                  {"listed", f.listed},
                  {"sold", f.sold},
                  {"revenue", f.revenue},
                  {"fees", f.fees},
                  {"shippingCost", f.shipping_cost},
                  {"costOfGoodsSold", f.cost_of_goods_sold},
                  {"profit", f.profit},
                  {"roi", optional_number(f.roi)},
                  {"sellThrough", optional_number(f.sell_through)},
                  {"unsoldCost", f.unsold_cost},
                  {"recovered", f.recovered},
                  {"recoveredRatio", optional_number(f.recovered_ratio)}};
  return j;
}

Json item_json(const ItemCost& item) {
  Json j = Json::object();
  j["pwid"] = item.pwid;
  j["title"] = item.title;
  Json ids = Json::array();
  for (auto id : item.listing_ids) ids.push_back(id_text(id));
  j["listingIds"] = ids;
  j["cost"] = item.cost;
  j["costSource"] = item.own_cost ? "OWN" : "SHARE";
  j["status"] = code(item.status);
  j["price"] = item.price;
  if (item.sold_price) {
    j["soldPrice"] = *item.sold_price;
    j["fees"] = item.fees.value_or(0);
    j["shippingCost"] = item.shipping_cost.value_or(0);
    j["profit"] = whole_cents(*item.sold_price - item.cost - item.fees.value_or(0) - item.shipping_cost.value_or(0));
  }
  return j;
}

// A short text of the seller's, or nothing for null.
std::optional<std::string> short_text(const Json& value, const char* name, std::size_t most) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw bad_request(std::string(name) + " must be a text");
  const std::string text(trimmed(value.get_ref<const std::string&>()));
  if (text.empty()) return std::nullopt;
  if (character_count(text) > most) {
    throw bad_request(std::string(name) + " must be at most " + std::to_string(most) + " characters");
  }
  return text;
}

std::optional<Millis> purchase_day(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const auto at = value.is_string() ? parse_iso_timestamp(value.get_ref<const std::string&>()) : std::nullopt;
  if (!at) throw bad_request("purchasedAt must be a day such as 2026-12-01");
  return day_start(*at);
}

double total_cost(const Json& value) {
  if (!value.is_number()) throw bad_request("totalCost must be a number");
  const double cost = value.get<double>();
  if (auto problem_found = problem(field::Money{}, "totalCost", cost)) throw bad_request(*problem_found);
  return cost;
}

CostSplit split_of(const Json& value) {
  if (value.is_string()) {
    if (auto split = parse_code<CostSplit>(value.get_ref<const std::string&>())) return *split;
  }
  throw bad_request("split must be one of " + code_list<CostSplit>());
}

constexpr std::size_t kMaxPalletText = 200;

}  // namespace

ApiResponse Api::list_pallets(const Call&) const {
  const auto book = store_.profit_book();
  Json list = Json::array();
  for (const PalletView& view : pallet_views(*book)) list.push_back(pallet_json(view));
  return answer(200, {{"pallets", std::move(list)}});
}

ApiResponse Api::create_pallet(const Call& call) const {
  const Json body = call.json_body();
  only_members(body, {"code", "name", "supplier", "purchasedAt", "totalCost", "split"});
  PalletRecord pallet;
  if (!body.contains("code") || body["code"].is_null()) throw bad_request("code is required");
  if (!body["code"].is_string()) throw bad_request("code must be a text");
  if (auto problem_found = problem(field::PalletCode{}, "code", body["code"].get<std::string>())) {
    throw bad_request(*problem_found);
  }
  pallet.code = std::string(trimmed(body["code"].get<std::string>()));
  if (body.contains("name")) pallet.name = short_text(body["name"], "name", kMaxPalletText);
  if (body.contains("supplier")) pallet.supplier = short_text(body["supplier"], "supplier", kMaxPalletText);
  if (body.contains("purchasedAt")) pallet.purchased_at = purchase_day(body["purchasedAt"]);
  if (!body.contains("totalCost")) throw bad_request("totalCost is required");
  pallet.total_cost = total_cost(body["totalCost"]);
  if (body.contains("split")) pallet.split = split_of(body["split"]);
  const PalletRecord stored = store_.create_pallet(pallet, clock_());
  auto view = pallet_view(*store_.profit_book(), stored.code);
  return answer(201, pallet_json(*view));
}

ApiResponse Api::get_pallet(const Call& call) const {
  const auto book = store_.profit_book();
  auto view = pallet_view(*book, call.param("pallet"));
  if (!view) throw not_found("Pallet not found");
  Json j = pallet_json(*view);
  Json items = Json::array();
  for (const ItemCost* item : view->items) items.push_back(item_json(*item));
  j["items"] = std::move(items);
  return answer(200, std::move(j));
}

ApiResponse Api::update_pallet(const Call& call) const {
  const Json body = call.json_body();
  only_members(body, {"name", "supplier", "purchasedAt", "totalCost", "split"});
  PalletChanges changes;
  if (body.contains("name")) changes.name = short_text(body["name"], "name", kMaxPalletText);
  if (body.contains("supplier")) changes.supplier = short_text(body["supplier"], "supplier", kMaxPalletText);
  if (body.contains("purchasedAt")) changes.purchased_at = purchase_day(body["purchasedAt"]);
  if (body.contains("totalCost")) changes.total_cost = total_cost(body["totalCost"]);
  if (body.contains("split")) changes.split = split_of(body["split"]);
  const PalletRecord stored = store_.update_pallet(call.param("pallet"), changes, clock_());
  return answer(200, pallet_json(*pallet_view(*store_.profit_book(), stored.code)));
}

ApiResponse Api::delete_pallet(const Call& call) const {
  const PalletRecord removed = store_.delete_pallet(call.param("pallet"));
  PalletView view;
  view.record = removed;
  view.recorded = false;
  Json j = pallet_json(view);
  j.erase("figures");
  return answer(200, std::move(j));
}

ApiResponse Api::profit(const Call& call) const {
  ProfitGrouping by = ProfitGrouping::Marketplace;
  std::string by_text = "marketplace";
  if (const std::string* v = call.query_value("by")) {
    by_text = *v;
    if (*v == "pallet") {
      by = ProfitGrouping::Pallet;
    } else if (*v == "marketplace") {
      by = ProfitGrouping::Marketplace;
    } else if (*v == "month") {
      by = ProfitGrouping::Month;
    } else if (*v == "item") {
      by = ProfitGrouping::Item;
    } else {
      throw bad_request("by must be one of pallet, marketplace, month, item");
    }
  }
  int days = 30;
  if (const std::string* v = call.query_value("days")) {
    const bool digits = !v->empty() && v->size() <= 4 && v->find_first_not_of("0123456789") == std::string::npos;
    days = digits ? std::stoi(*v) : 0;
    if (days < 1 || days > 3650) throw bad_request("days must be a whole number from 1 to 3650");
  }
  // By item, the best and the worst sellers are what a screen shows: `limit`
  // keeps that many of each end (all rows between them go).
  std::optional<std::size_t> limit;
  if (const std::string* v = call.query_value("limit")) {
    const bool digits = !v->empty() && v->size() <= 4 && v->find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(*v) : 0;
    if (n < 1 || n > 1000) throw bad_request("limit must be a whole number from 1 to 1000");
    limit = static_cast<std::size_t>(n);
  }
  ProfitReport report = profit_report(*store_.profit_book(), by, days, clock_());
  if (limit && report.rows.size() > 2 * *limit) {
    report.rows.erase(report.rows.begin() + static_cast<std::ptrdiff_t>(*limit),
                      report.rows.end() - static_cast<std::ptrdiff_t>(*limit));
  }
  Json rows = Json::array();
  for (const EarningsRow& row : report.rows) {
    Json j = earnings_json(row.earnings);
    j["key"] = row.key ? Json(*row.key) : Json(nullptr);
    if (row.label) j["label"] = *row.label;
    rows.push_back(std::move(j));
  }
  return answer(200, {{"by", by_text}, {"days", days}, {"rows", std::move(rows)}, {"totals", earnings_json(report.totals)}});
}

}  // namespace pw
