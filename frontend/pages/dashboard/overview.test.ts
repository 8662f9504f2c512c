import { describe, expect, it } from "vitest";
import type { Listing, OverviewStats } from "../../api/records";
import { leadingMarketplace, marketplaceSummaries, overviewFigures, recentListingSummaries, statusName } from "./overview";
import { PLACEHOLDER_RECENT_LISTINGS, sampleOverviewStats } from "./sampleStats";

function listing(n: number): Listing {
  return {
    id: String(n),
    pwid: `PWID${String(n).padStart(9, "0")}`,
    marketplace: "EBAY",
    title: `Listing ${n}`,
    price: n * 10,
    condition: "NEW",
    status: "ACTIVE",
  };
}

describe("leadingMarketplace", () => {
  it.each([
    ["the largest count", { EBAY: 3, AMAZON: 9, WHATNOT: 4 }, "AMAZON"],
    ["the first of two equal largest counts", { MERCARI: 2, WHATNOT: 7, AMAZON: 7, EBAY: 1 }, "WHATNOT"],
    ["the first entry when every count is 0", { SHOPIFY: 0, OTHER: 0 }, "SHOPIFY"],
    ["nothing for an empty map", {}, undefined],
    ["nothing for a missing map", undefined, undefined],
  ])("picks %s", (_, byMarketplace, expected) => {
    expect(leadingMarketplace(byMarketplace as OverviewStats["byMarketplace"])).toBe(expected);
  });
});

describe("marketplaceSummaries", () => {
  it("estimates revenue at 70 % of count times the average price", () => {
    const [ebay] = marketplaceSummaries({ EBAY: 78 }, 79.81);
    expect(ebay.revenue).toBeCloseTo(4357.626, 6);
  });

  it("counts a missing average price as 0", () => {
    expect(overviewFigures({ byStatus: {}, byMarketplace: { EBAY: 5 } }).marketplaceSummaries).toEqual([
      { marketplace: "EBAY", count: 5, revenue: 0, isActive: true },
    ]);
  });

  it("lists busiest first, keeps equal counts in map order, drops empty ones and marks only the leader", () => {
    const rows = marketplaceSummaries({ OTHER: 0, MERCARI: 4, WHATNOT: 9, SHOPIFY: 4, AMAZON: 9, EBAY: 1 }, 10);
    expect(rows.map((row) => [row.marketplace, row.count, row.isActive])).toEqual([
      ["WHATNOT", 9, true],
      ["AMAZON", 9, false],
      ["MERCARI", 4, false],
      ["SHOPIFY", 4, false],
      ["EBAY", 1, false],
    ]);
  });
});

describe("recentListingSummaries", () => {
  it("shows the first five of seven recent listings, in the service's order", () => {
    const rows = recentListingSummaries([1, 2, 3, 4, 5, 6, 7].map(listing));
    expect(rows.map((row) => row.title)).toEqual(["Listing 1", "Listing 2", "Listing 3", "Listing 4", "Listing 5"]);
    expect(rows[0]).toMatchObject({ key: "1", status: "ACTIVE", price: 10, marketplace: "EBAY" });
  });

  it.each([
    ["missing", undefined],
    ["null", null],
    ["empty", []],
  ])("falls back to the three placeholder rows when the list is %s", (_, recent) => {
    expect(recentListingSummaries(recent)).toEqual(PLACEHOLDER_RECENT_LISTINGS);
  });
});

describe("overviewFigures", () => {
  it("reads a JSON null answer as zeros, empty maps and the placeholder rows", () => {
    expect(overviewFigures(null)).toEqual({
      totalListings: 0,
      totalActive: 0,
      totalSold: 0,
      totalRevenue: 0,
      listingsCreatedToday: 0,
      listingsPublishedToday: 0,
      soldToday: 0,
      revenueToday: 0,
      averagePrice: 0,
      averageDaysToSell: 0,
      statusCounts: [],
      marketplaceSummaries: [],
      recentListings: PLACEHOLDER_RECENT_LISTINGS,
    });
  });

  it("derives the sample figures the screen shows offline", () => {
    const figures = overviewFigures(sampleOverviewStats());
    expect(figures.statusCounts).toEqual([
      { status: "DRAFT", count: 24 },
      { status: "ACTIVE", count: 89 },
      { status: "SOLD", count: 67 },
      { status: "ENDED", count: 12 },
      { status: "RELISTED", count: 8 },
    ]);
    expect(figures.marketplaceSummaries).toEqual([
      { marketplace: "EBAY", count: 78, revenue: expect.closeTo(4357.626, 6), isActive: true },
      { marketplace: "AMAZON", count: 32, revenue: expect.closeTo(1787.744, 6), isActive: false },
      { marketplace: "WHATNOT", count: 18, revenue: expect.closeTo(1005.606, 6), isActive: false },
      { marketplace: "MERCARI", count: 15, revenue: expect.closeTo(838.005, 6), isActive: false },
      { marketplace: "FACEBOOK", count: 10, revenue: expect.closeTo(558.67, 6), isActive: false },
      { marketplace: "SHOPIFY", count: 3, revenue: expect.closeTo(167.601, 6), isActive: false },
    ]);
  });

  it("hands out a fresh copy of the sample statistics each time", () => {
    const first = sampleOverviewStats();
    first.byStatus.DRAFT = 999;
    expect(sampleOverviewStats().byStatus.DRAFT).toBe(24);
  });
});

describe("statusName", () => {
  it.each([
    ["DRAFT", "Draft"],
    ["RELISTED", "Relisted"],
    ["", ""],
  ])("%s reads %s", (code, name) => {
    expect(statusName(code)).toBe(name);
  });
});
