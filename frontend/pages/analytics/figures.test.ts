import { describe, expect, it } from "vitest";
import type { MarketplaceMetrics, RevenuePoint } from "../../api/records";
import { byDescending, headlineFigures, largestOf, revenueChart, sellThroughTone, shareOfLargest } from "./figures";
import { periodDays } from "./period";
import { sampleMetrics, sampleRevenue, sampleSellThrough } from "./sampleAnalytics";

function metrics(marketplace: MarketplaceMetrics["marketplace"], totalSold: number, averageDaysToSell: number, totalRevenue = 0): MarketplaceMetrics {
  return { marketplace, activeListings: 1, totalSold, totalRevenue, averagePrice: 0, averageDaysToSell, sellThroughRate: 0 };
}

function series(days: number): RevenuePoint[] {
  return Array.from({ length: days }, (_, i) => ({ date: `day-${i + 1}`, revenue: i + 1 }));
}

describe("headlineFigures", () => {
  it("reads $18,950.00, 278, 102 and 3.4 from the sample metrics", () => {
    const figures = headlineFigures(sampleMetrics());
    expect(figures).toMatchObject({ totalRevenue: 18950, itemsSold: 278, activeListings: 102 });
    expect(figures.averageDaysToSell.toFixed(1)).toBe("3.4");
  });

  it.each([
    ["weights days by items sold", [metrics("EBAY", 3, 2), metrics("AMAZON", 1, 6)], 3],
    ["ignores a marketplace that sold nothing", [metrics("EBAY", 4, 2.5), metrics("WHATNOT", 0, 40)], 2.5],
    ["is 0 when nothing sold at all", [metrics("EBAY", 0, 12)], 0],
    ["is 0 for no marketplaces", [], 0],
  ])("average days to sell %s", (_, list, expected) => {
    expect(headlineFigures(list).averageDaysToSell).toBeCloseTo(expected, 10);
  });
});

describe("byDescending", () => {
  it("orders the sample revenue eBay, Amazon, Mercari, Whatnot, Facebook", () => {
    expect(byDescending(sampleMetrics(), (m) => m.totalRevenue).map((m) => m.marketplace)).toEqual([
      "EBAY",
      "AMAZON",
      "MERCARI",
      "WHATNOT",
      "FACEBOOK",
    ]);
  });

  it("keeps equal figures in the order they came and leaves the input alone", () => {
    const input = [metrics("SHOPIFY", 0, 0, 5), metrics("EBAY", 0, 0, 9), metrics("OTHER", 0, 0, 5), metrics("AMAZON", 0, 0, 9)];
    const sorted = byDescending(input, (m) => m.totalRevenue);
    expect(sorted.map((m) => m.marketplace)).toEqual(["EBAY", "AMAZON", "SHOPIFY", "OTHER"]);
    expect(input.map((m) => m.marketplace)).toEqual(["SHOPIFY", "EBAY", "OTHER", "AMAZON"]);
  });

  it("orders the sample rings Whatnot, Amazon, eBay, Mercari, Facebook", () => {
    expect(byDescending(sampleSellThrough(), (e) => e.rate).map((e) => `${e.marketplace} ${e.rate}`)).toEqual([
      "WHATNOT 92",
      "AMAZON 82",
      "EBAY 74",
      "MERCARI 65",
      "FACEBOOK 60",
    ]);
  });
});

describe("shareOfLargest", () => {
  it.each([
    [50, 200, 25],
    [200, 200, 100],
    [0, 200, 0],
    // Everything is 0: empty bars, never NaN.
    [0, 0, 0],
    [10, 0, 0],
    [Number.NaN, 100, 0],
  ])("%d of a largest %d is %d %%", (value, largest, expected) => {
    expect(shareOfLargest(value, largest)).toBe(expected);
  });

  it("takes 0 as the largest of an empty list", () => {
    expect(largestOf([])).toBe(0);
    expect(largestOf([3, 9, 4])).toBe(9);
  });
});

describe("revenueChart", () => {
  it.each([
    // days, bars, left label, right label, total
    [90, 14, "day-77", "day-90", 4095],
    [30, 14, "day-17", "day-30", 465],
    [14, 14, "day-1", "day-14", 105],
    [7, 7, "", "day-7", 28],
    [0, 0, "", "", 0],
  ])("%d days draw %d bars labelled %j to %j, totalling %d", (days, bars, first, last, total) => {
    const chart = revenueChart(series(days));
    expect(chart.bars).toHaveLength(bars);
    expect(chart.bars.at(-1)?.date ?? "").toBe(last);
    expect(chart.firstDate).toBe(first);
    expect(chart.lastDate).toBe(last);
    expect(chart.total).toBe(total);
  });
});

describe("sellThroughTone", () => {
  it.each([
    [100, "success"],
    [75, "success"],
    [74.9, "warning"],
    [50, "warning"],
    [49.9, "error"],
    [0, "error"],
  ])("a rate of %d is drawn in %s", (rate, tone) => {
    expect(sellThroughTone(rate)).toBe(tone);
  });
});

describe("periodDays", () => {
  it.each([
    ["7d", 7],
    ["30d", 30],
    ["90d", 90],
    ["365d", 90],
  ])("%s asks for %d days", (period, days) => {
    expect(periodDays(period)).toBe(days);
  });
});

describe("sampleRevenue", () => {
  // Midday local time falls on the same UTC date in every zone within 12 hours of UTC.
  const now = new Date(2026, 1, 9, 12, 0, 0);

  it("draws seven days from six days ago to today, oldest first", () => {
    const points = sampleRevenue(7, now, () => 0.5);
    expect(points.map((p) => p.date)).toEqual([
      "2026-02-03",
      "2026-02-04",
      "2026-02-05",
      "2026-02-06",
      "2026-02-07",
      "2026-02-08",
      "2026-02-09",
    ]);
    expect(points.every((p) => p.revenue === 350)).toBe(true);
  });

  it("spans 90 days across month ends without gaps or repeats", () => {
    const points = sampleRevenue(90, now, () => 0);
    expect(points).toHaveLength(90);
    expect(new Set(points.map((p) => p.date)).size).toBe(90);
    expect(points[0].date).toBe("2025-11-12");
    expect(points.at(-1)?.date).toBe("2026-02-09");
  });

  it("keeps revenue in [100, 600) and unrounded", () => {
    const fractions = [0, 0.123456, 0.999999];
    let i = 0;
    const revenues = sampleRevenue(3, now, () => fractions[i++]).map((p) => p.revenue);
    expect(revenues).toEqual([100, 100 + 500 * 0.123456, 100 + 500 * 0.999999]);
    expect(Math.max(...revenues)).toBeLessThan(600);
  });
});
