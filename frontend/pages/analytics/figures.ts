import type { MarketplaceMetrics, RevenuePoint } from "../../api/records";

export type HeadlineFigures = {
  totalRevenue: number;
  itemsSold: number;
  activeListings: number;
  averageDaysToSell: number;
};

/** Totals over every marketplace; the days to sell are weighted by what each sold. */
export function headlineFigures(metrics: readonly MarketplaceMetrics[]): HeadlineFigures {
  let totalRevenue = 0;
  let itemsSold = 0;
  let activeListings = 0;
  let weightedDays = 0;
  for (const entry of metrics) {
    totalRevenue += entry.totalRevenue;
    itemsSold += entry.totalSold;
    activeListings += entry.activeListings;
    weightedDays += entry.averageDaysToSell * entry.totalSold;
  }
  return { totalRevenue, itemsSold, activeListings, averageDaysToSell: weightedDays / (itemsSold || 1) };
}

/**
 * Highest figure first. Equal figures keep the order they came in (the sort is
 * stable), so the beam on the first entry does not hop between equals.
 */
export function byDescending<T>(entries: readonly T[], figure: (entry: T) => number): T[] {
  return [...entries].sort((a, b) => figure(b) - figure(a));
}

/** A share of the largest value, in percent; nothing at all when the largest is 0. */
export function shareOfLargest(value: number, largest: number): number {
  if (!(largest > 0) || !Number.isFinite(value)) return 0;
  return Math.max(0, (value / largest) * 100);
}

export function largestOf(values: readonly number[]): number {
  return values.reduce((largest, value) => Math.max(largest, value), 0);
}

export const BARS_SHOWN = 14;

/** The days the chart draws, and the dates under its two ends. */
export function revenueChart(series: readonly RevenuePoint[]) {
  const bars = series.slice(-BARS_SHOWN);
  return {
    bars,
    total: series.reduce((sum, point) => sum + point.revenue, 0),
    // The left label names the 14th day from the end, which a short period lacks.
    firstDate: series.length >= BARS_SHOWN ? series[series.length - BARS_SHOWN].date : "",
    lastDate: series.length > 0 ? series[series.length - 1].date : "",
  };
}

export type SellThroughTone = "success" | "warning" | "error";

export function sellThroughTone(rate: number): SellThroughTone {
  if (rate >= 75) return "success";
  if (rate >= 50) return "warning";
  return "error";
}
