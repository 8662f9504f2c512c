#include "store/postgres/statistics.h"

#include <array>
#include <stdexcept>
#include <string>

#include "rules/money.h"
#include "store/postgres/rows.h"

namespace pw::postgres {

namespace {

using pg::Params;
using pg::Result;

// The overview statement's rows: each carries the listing columns (empty
// where the row holds no listing), then which part it belongs to and its
// place there, then the figures. Positions follow from the listing columns.
//   part 0  the sales figures and today's counts, one row
//   part 1  the listing counts by status, by marketplace, by condition and overall
//   part 2  the newest listings
//   part 3  the latest sales, in the listing columns they need
struct OverviewColumns {
  static constexpr int listing = static_cast<int>(kListingMemberCount);
  static constexpr int part = listing;
  static constexpr int status = listing + 2;
  static constexpr int marketplace = listing + 3;
  static constexpr int condition = listing + 4;
  // The listing counts: each count and its asking prices; the sales row: the sales figures.
  static constexpr int count = listing + 5;
  static constexpr int micros = listing + 6;
  static constexpr int selling_millis = listing + 7;
  static constexpr int sold_today = listing + 8;
  static constexpr int revenue_today = listing + 9;
  static constexpr int created_today = listing + 10;
  static constexpr int published_today = listing + 11;
  static constexpr int version = listing + 12;
};

// The columns of a sale: the listing columns it names, NULL for the others.
constexpr const char* kSaleColumns[] = {"id", "listing_id", "title", "marketplace", "sold_price", "sold_to", "sold_at"};

std::string sale_listing_columns() {
  std::string list;
  for_each_listing_member([&](const auto& member) {
    bool named = false;
    for (const char* column : kSaleColumns) named = named || std::string_view(column) == member.column;
    list += std::string(list.empty() ? "" : ", ") + (named ? member.column : "NULL");
  });
  return list;
}

std::string no_listing_columns() {
  std::string list;
  for (std::size_t i = 0; i < kListingMemberCount; ++i) list += i == 0 ? "NULL" : ", NULL";
  return list;
}

const std::string& overview_sql() {
  static const std::string sql =
      "WITH recent AS (SELECT " + listing_columns() +
      " FROM listings ORDER BY created_at DESC, id DESC LIMIT 10), "
      "     sales AS (SELECT id, listing_id, title, marketplace, sold_price, sold_to, sold_at FROM listings "
      "               WHERE sold_at IS NOT NULL ORDER BY sold_at DESC, id DESC LIMIT 10) "
      "SELECT " +
      listing_columns() +
      ", 2 AS part, row_number() OVER (ORDER BY created_at DESC, id DESC) AS ord, "
      "       NULL::text, NULL::text, NULL::text, NULL::numeric, NULL::numeric, NULL::numeric, NULL::numeric, "
      "       NULL::numeric, NULL::bigint, NULL::bigint, NULL::bigint "
      "FROM recent "
      "UNION ALL "
      "SELECT " +
      sale_listing_columns() +
      ", 3, row_number() OVER (ORDER BY sold_at DESC, id DESC), "
      "       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL "
      "FROM sales "
      "UNION ALL "
      "SELECT " +
      no_listing_columns() +
      ", 1, 0, status, marketplace, condition, coalesce(sum(listings), 0), "
      "       coalesce(sum(price_micros), 0), NULL, NULL, NULL, NULL, NULL, NULL "
      "FROM listing_totals WHERE listings <> 0 "
      "GROUP BY GROUPING SETS ((status), (marketplace), (condition), ()) "
      "UNION ALL "
      "SELECT " +
      no_listing_columns() +
      ", 0, 0, NULL, NULL, NULL, coalesce(sum(sales), 0), "
      "       coalesce(sum(revenue_micros), 0), coalesce(sum(selling_millis), 0), "
      "       coalesce(sum(sales) FILTER (WHERE day = $1), 0), "
      "       coalesce(sum(revenue_micros) FILTER (WHERE day = $1), 0), "
      "       (SELECT count(*) FROM listings WHERE created_at >= $2 AND created_at < $3), "
      "       (SELECT count(*) FROM listings WHERE published_at >= $2 AND published_at < $3), "
      "       (SELECT version FROM listings_version) "
      "FROM daily_sales "
      "ORDER BY part, ord";
  return sql;
}

SaleSummary read_sale(const Result& r, int row) {
  static const int id = listing_column_index("id");
  static const int reference = listing_column_index("listing_id");
  static const int title = listing_column_index("title");
  static const int marketplace = listing_column_index("marketplace");
  static const int sold_price = listing_column_index("sold_price");
  static const int sold_to = listing_column_index("sold_to");
  static const int sold_at = listing_column_index("sold_at");
  SaleSummary sale;
  sale.id = r.int64(row, id);
  sale.listing_id = r.text(row, reference);
  sale.title = r.bytes(row, title);
  sale.marketplace = stored_code<Marketplace>(r, row, marketplace);
  sale.sold_price = r.real(row, sold_price);
  sale.sold_to = r.optional_bytes(row, sold_to);
  sale.sold_at = r.int64(row, sold_at);
  return sale;
}

}  // namespace

VersionedOverview query_overview(pg::Connection& db, Millis today) {
  using C = OverviewColumns;
  VersionedOverview read;
  OverviewStats& s = read.stats;
  const Millis tomorrow = today + kMillisPerDay;
  const Result r = db.query(overview_sql(), Params().add(today / kMillisPerDay).add(today).add(tomorrow));

  double price_micros = 0;
  for (int i = 0; i < r.rows(); ++i) {
    switch (r.int64(i, C::part)) {
      case 0: {
        const double sales = r.real(i, C::count);
        s.total_revenue = dollars_from_micros(r.real(i, C::micros));
        s.average_days_to_sell = average_days_to_sell(r.real(i, C::selling_millis), sales);
        s.sold_today = static_cast<std::int64_t>(r.real(i, C::sold_today));
        s.revenue_today = dollars_from_micros(r.real(i, C::revenue_today));
        s.listings_created_today = r.int64(i, C::created_today);
        s.listings_published_today = r.int64(i, C::published_today);
        read.version = r.int64(i, C::version);
        break;
      }
      case 1: {
        const std::int64_t n = r.int64(i, C::count);
        if (!r.is_null(i, C::status)) {
          s.by_status[static_cast<std::size_t>(stored_code<ListingStatus>(r, i, C::status))] += n;
        } else if (!r.is_null(i, C::marketplace)) {
          s.by_marketplace[static_cast<std::size_t>(stored_code<Marketplace>(r, i, C::marketplace))] += n;
        } else if (!r.is_null(i, C::condition)) {
          s.by_condition[static_cast<std::size_t>(stored_code<ItemCondition>(r, i, C::condition))] += n;
        } else {
          // The exact sum of whole millionths, as the embedded store
          // sums them, read as a double once.
          s.total_listings = n;
          price_micros = r.real(i, C::micros);
        }
        break;
      }
      case 2:
        s.recent_listings.push_back(read_listing(r, i));
        break;
      case 3:
        s.recent_sales.push_back(read_sale(r, i));
        break;
      default:
        throw std::logic_error("the overview statement answered a row of no known part");
    }
  }
  s.total_active = s.by_status[static_cast<std::size_t>(ListingStatus::Active)];
  s.total_sold = s.by_status[static_cast<std::size_t>(ListingStatus::Sold)];
  s.average_price = average_price(price_micros, static_cast<double>(s.total_listings));
  return read;
}

// One statement for the same reason as the overview: the listing counts
// (part 0) and the sales (part 1) of each marketplace, on one snapshot.
std::vector<MarketplaceMetrics> query_marketplace_metrics(pg::Connection& db) {
  std::array<MarketplaceMetrics, code_count<Marketplace>()> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i].marketplace = static_cast<Marketplace>(i);
  const Result r = db.query(
      "SELECT marketplace, 0, status, listings, NULL::numeric, NULL::numeric, NULL::numeric "
      "FROM listing_totals WHERE listings <> 0 "
      "UNION ALL "
      "SELECT marketplace, 1, NULL, NULL, sum(sales), sum(revenue_micros), sum(selling_millis) FROM daily_sales "
      "GROUP BY marketplace");
  for (int i = 0; i < r.rows(); ++i) {
    auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(r, i, 0))];
    if (r.int64(i, 1) == 0) {
      const auto status = stored_code<ListingStatus>(r, i, 2);
      const std::int64_t n = r.int64(i, 3);
      m.listings += n;
      if (status == ListingStatus::Active) m.active_listings += n;
      if (status == ListingStatus::Sold) m.total_sold += n;
      if (status != ListingStatus::Draft) m.published += n;
    } else {
      const double sales = r.real(i, 4);
      m.total_revenue = dollars_from_micros(r.real(i, 5));
      m.average_price = average_price(r.real(i, 5), sales);
      m.average_days_to_sell = average_days_to_sell(r.real(i, 6), sales);
    }
  }
  std::vector<MarketplaceMetrics> present;
  for (const auto& m : all) {
    if (m.listings > 0) present.push_back(m);
  }
  return present;
}

std::vector<RevenueDay> query_revenue(pg::Connection& db, int days, Millis now) {
  const Millis last = day_start(now);
  const Millis first = last - static_cast<Millis>(days - 1) * kMillisPerDay;
  std::vector<RevenueDay> series(static_cast<std::size_t>(days));
  for (int i = 0; i < days; ++i) series[static_cast<std::size_t>(i)].day = first + i * kMillisPerDay;
  const Result r =
      db.query("SELECT day, sum(revenue_micros) FROM daily_sales WHERE day BETWEEN $1 AND $2 GROUP BY day",
               Params().add(first / kMillisPerDay).add(last / kMillisPerDay));
  for (int i = 0; i < r.rows(); ++i) {
    const auto index = static_cast<std::size_t>(r.int64(i, 0) - first / kMillisPerDay);
    if (index < series.size()) series[index].revenue = dollars_from_micros(r.real(i, 1));
  }
  return series;
}

}  // namespace pw::postgres
