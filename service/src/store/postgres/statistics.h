// The statistics queries of the PostgreSQL store, each one statement: the
// round trips, not the server's work, were most of their time.
#pragma once

#include <cstdint>
#include <vector>

#include "store/postgres/pg.h"
#include "store/store.h"

namespace pw::postgres {

// The overview as of `today` (the first millisecond of the UTC day), and
// the version of the listings it was read at.
struct VersionedOverview {
  std::int64_t version = 0;
  OverviewStats stats;
};
VersionedOverview query_overview(pg::Connection& db, Millis today);

std::vector<MarketplaceMetrics> query_marketplace_metrics(pg::Connection& db);
std::vector<RevenueDay> query_revenue(pg::Connection& db, int days, Millis now);

}  // namespace pw::postgres
