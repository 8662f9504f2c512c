// The statistics queries. They read the running totals that the schema's
// triggers keep (listing_totals, daily_sales), so they cost the same for ten
// listings or a million; each runs in one snapshot of the store.
#pragma once

#include <cstdint>
#include <vector>

#include "store/sqlite/sqlite.h"
#include "store/store.h"

namespace pw::sqlite {

// The version of the listings (see the sixth migration): it steps with
// every change of a listing, by any process on the file.
std::int64_t listings_version(Connection& db);

OverviewStats query_overview(Connection& db, Millis now);
std::vector<MarketplaceMetrics> query_marketplace_metrics(Connection& db);
std::vector<RevenueDay> query_revenue(Connection& db, int days, Millis now);

}  // namespace pw::sqlite
