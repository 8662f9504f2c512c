import type { MarketplaceMetrics, RevenuePoint, SellThroughEntry } from "../../api/records";

/** Figures shown when the service cannot be reached; kept in this order. */
export function sampleMetrics(): MarketplaceMetrics[] {
  return [
    { marketplace: "EBAY", activeListings: 45, totalSold: 128, totalRevenue: 8450, averagePrice: 66.02, averageDaysToSell: 3.5, sellThroughRate: 74 },
    { marketplace: "MERCARI", activeListings: 22, totalSold: 56, totalRevenue: 3200, averagePrice: 57.14, averageDaysToSell: 5.2, sellThroughRate: 65 },
    { marketplace: "AMAZON", activeListings: 15, totalSold: 34, totalRevenue: 4250, averagePrice: 125, averageDaysToSell: 2.8, sellThroughRate: 82 },
    { marketplace: "WHATNOT", activeListings: 8, totalSold: 42, totalRevenue: 2100, averagePrice: 50, averageDaysToSell: 1, sellThroughRate: 92 },
    { marketplace: "FACEBOOK", activeListings: 12, totalSold: 18, totalRevenue: 950, averagePrice: 52.78, averageDaysToSell: 4.1, sellThroughRate: 60 },
  ];
}

export function sampleSellThrough(): SellThroughEntry[] {
  return [
    { marketplace: "WHATNOT", rate: 92 },
    { marketplace: "AMAZON", rate: 82 },
    { marketplace: "EBAY", rate: 74 },
    { marketplace: "MERCARI", rate: 65 },
    { marketplace: "FACEBOOK", rate: 60 },
  ];
}

/**
 * One made-up day of revenue for each of the last `days` days, oldest first,
 * ending today. Days are counted back in local time and written as UTC dates,
 * matching how the service labels its own days.
 */
export function sampleRevenue(days: number, now: Date = new Date(), random: () => number = Math.random): RevenuePoint[] {
  const points: RevenuePoint[] = [];
  for (let daysAgo = days - 1; daysAgo >= 0; daysAgo--) {
    const day = new Date(now.getTime());
    day.setDate(day.getDate() - daysAgo);
    points.push({ date: day.toISOString().slice(0, 10), revenue: 100 + 500 * random() });
  }
  return points;
}
