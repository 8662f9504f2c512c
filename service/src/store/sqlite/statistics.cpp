#include "store/sqlite/statistics.h"

#include <array>
#include <stdexcept>

#include "rules/money.h"
#include "store/sqlite/rows.h"

namespace pw::sqlite {

std::int64_t listings_version(Connection& db) {
  auto q = db.prepare("SELECT version FROM listings_version");
  if (!q.step()) throw std::runtime_error("the store holds no listings version");
  return q.int64(0);
}

OverviewStats query_overview(Connection& db, Millis now) {
  ReadSnapshot snapshot(db);
  OverviewStats s;
  const Millis today = day_start(now);
  const Millis tomorrow = today + kMillisPerDay;

  std::int64_t price_micros = 0;
  {
    auto q = db.prepare("SELECT status, marketplace, condition, listings, price_micros FROM listing_totals");
    while (q.step()) {
      const std::int64_t n = q.int64(3);
      s.by_status[static_cast<std::size_t>(stored_code<ListingStatus>(q, 0))] += n;
      s.by_marketplace[static_cast<std::size_t>(stored_code<Marketplace>(q, 1))] += n;
      s.by_condition[static_cast<std::size_t>(stored_code<ItemCondition>(q, 2))] += n;
      s.total_listings += n;
      price_micros += q.int64(4);
    }
  }
  s.total_active = s.by_status[static_cast<std::size_t>(ListingStatus::Active)];
  s.total_sold = s.by_status[static_cast<std::size_t>(ListingStatus::Sold)];
  s.average_price = average_price(static_cast<double>(price_micros), static_cast<double>(s.total_listings));
  {
    auto q = db.prepare(
        "SELECT total(sales), total(revenue_micros), total(selling_millis), "
        "total(CASE WHEN day = ?1 THEN sales END), total(CASE WHEN day = ?1 THEN revenue_micros END) "
        "FROM daily_sales");
    q.bind(1, today / kMillisPerDay);
    if (q.step()) {
      s.total_revenue = dollars_from_micros(q.real(1));
      s.average_days_to_sell = average_days_to_sell(q.real(2), q.real(0));
      s.sold_today = static_cast<std::int64_t>(q.real(3));
      s.revenue_today = dollars_from_micros(q.real(4));
    }
  }
  {
    auto q = db.prepare("SELECT count(*) FROM listings WHERE created_at >= ?1 AND created_at < ?2");
    q.bind(1, today).bind(2, tomorrow);
    if (q.step()) s.listings_created_today = q.int64(0);
  }
  {
    auto q = db.prepare("SELECT count(*) FROM listings WHERE published_at >= ?1 AND published_at < ?2");
    q.bind(1, today).bind(2, tomorrow);
    if (q.step()) s.listings_published_today = q.int64(0);
  }
  {
    auto q = db.prepare(select_listings<" ORDER BY created_at DESC, id DESC LIMIT 10">().c_str());
    while (q.step()) s.recent_listings.push_back(read_listing(q));
  }
  {
    auto q = db.prepare("SELECT " PW_SALE_COLUMNS
                        " FROM listings WHERE sold_at IS NOT NULL ORDER BY sold_at DESC, id DESC LIMIT 10");
    while (q.step()) s.recent_sales.push_back(read_sale(q));
  }
  snapshot.done();
  return s;
}

std::vector<MarketplaceMetrics> query_marketplace_metrics(Connection& db) {
  ReadSnapshot snapshot(db);
  std::array<MarketplaceMetrics, code_count<Marketplace>()> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i].marketplace = static_cast<Marketplace>(i);
  {
    auto q = db.prepare("SELECT marketplace, status, listings FROM listing_totals");
    while (q.step()) {
      auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(q, 0))];
      const auto status = stored_code<ListingStatus>(q, 1);
      const std::int64_t n = q.int64(2);
      m.listings += n;
      if (status == ListingStatus::Active) m.active_listings += n;
      if (status == ListingStatus::Sold) m.total_sold += n;
      if (status != ListingStatus::Draft) m.published += n;
    }
  }
  {
    auto q = db.prepare(
        "SELECT marketplace, total(sales), total(revenue_micros), total(selling_millis) FROM daily_sales "
        "GROUP BY marketplace");
    while (q.step()) {
      auto& m = all[static_cast<std::size_t>(stored_code<Marketplace>(q, 0))];
      const double sales = q.real(1);
      m.total_revenue = dollars_from_micros(q.real(2));
      m.average_price = average_price(q.real(2), sales);
      m.average_days_to_sell = average_days_to_sell(q.real(3), sales);
    }
  }
  snapshot.done();
  std::vector<MarketplaceMetrics> present;
  for (const auto& m : all) {
    if (m.listings > 0) present.push_back(m);
  }
  return present;
}

std::vector<RevenueDay> query_revenue(Connection& db, int days, Millis now) {
  const Millis last = day_start(now);
  const Millis first = last - static_cast<Millis>(days - 1) * kMillisPerDay;
  std::vector<RevenueDay> series(static_cast<std::size_t>(days));
  for (int i = 0; i < days; ++i) series[static_cast<std::size_t>(i)].day = first + i * kMillisPerDay;
  auto q = db.prepare("SELECT day, total(revenue_micros) FROM daily_sales WHERE day BETWEEN ?1 AND ?2 GROUP BY day");
  q.bind(1, first / kMillisPerDay).bind(2, last / kMillisPerDay);
  while (q.step()) {
    const auto index = static_cast<std::size_t>(q.int64(0) - first / kMillisPerDay);
    if (index < series.size()) series[index].revenue = dollars_from_micros(q.real(1));
  }
  return series;
}

}  // namespace pw::sqlite
