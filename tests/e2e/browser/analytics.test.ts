import type { Page } from "@playwright/test";
import { formatCount, formatDecimal, formatTotal } from "../../../frontend/ui/format";
import { expect, goOffline, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

type Metrics = {
  marketplace: string;
  activeListings: number;
  totalSold: number;
  totalRevenue: number;
  averageDaysToSell: number;
};
type RevenuePoint = { date: string; revenue: number };

const NOTICE = "Service unavailable: showing sample data";
const LABELS: Record<string, string> = {
  EBAY: "eBay",
  AMAZON: "Amazon",
  WHATNOT: "Whatnot",
  MERCARI: "Mercari",
  FACEBOOK: "Facebook",
  SHOPIFY: "Shopify",
  OTHER: "Other",
};

const spinner = (page: Page) => page.getByRole("status", { name: "Loading analytics" });
const heading = (page: Page) => page.getByRole("heading", { name: "Analytics", exact: true });
const bars = (page: Page) => page.getByTestId("revenue-bar");
const total = (page: Page) => page.getByTestId("revenue-total");
const dateLabels = (page: Page) => page.getByTestId("revenue-first-date").or(page.getByTestId("revenue-last-date"));
const headline = (page: Page) => page.getByTestId("metric-card").locator("p:nth-child(2)");
const revenueRows = (page: Page) => page.getByTestId("marketplace-revenue").locator("span.font-medium");
const performance = (page: Page) => page.getByRole("region", { name: "Marketplace Performance" });
const tableMarketplaces = (page: Page) => performance(page).getByRole("table").locator("tbody tr td:first-child");
const rings = (page: Page) => page.getByTestId("sell-through");

async function openAnalytics(page: Page) {
  await page.goto("/analytics");
  await expect(heading(page)).toBeVisible();
}

/** The statistics requests the page sends, as path and query. */
function statsRequests(page: Page): string[] {
  const seen: string[] = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith("/api/stats")) seen.push(url.pathname + url.search);
  });
  return seen;
}

/** Makes the page's random source return 0.5, so sample revenue is $350.00 every day. */
async function steadyRandom(page: Page) {
  await page.addInitScript(() => {
    Math.random = () => 0.5;
  });
}

async function beamIndexes(page: Page, testId: string): Promise<number[]> {
  return page
    .getByTestId(testId)
    .evaluateAll((elements) => elements.flatMap((element, i) => (element.querySelector("[data-slot=border-beam]") ? [i] : [])));
}

test.describe("analytics against the service", () => {
  test("shows the service's figures for 30 days without the sample notice", async ({ page, request }) => {
    const metrics: Metrics[] = await (await request.get("/api/stats/marketplaces")).json();
    const series: RevenuePoint[] = await (await request.get("/api/stats/revenue?days=30")).json();
    await openAnalytics(page);

    await expect(page.getByText(NOTICE)).toHaveCount(0);
    const sold = metrics.reduce((sum, m) => sum + m.totalSold, 0);
    const days = metrics.reduce((sum, m) => sum + m.averageDaysToSell * m.totalSold, 0) / (sold || 1);
    await expect(headline(page)).toHaveText([
      formatTotal(metrics.reduce((sum, m) => sum + m.totalRevenue, 0)),
      formatCount(sold),
      formatCount(metrics.reduce((sum, m) => sum + m.activeListings, 0)),
      formatDecimal(days, 1),
    ]);

    await expect(bars(page)).toHaveCount(14);
    await expect(dateLabels(page)).toHaveText([series.at(-14)!.date, series.at(-1)!.date]);
    await expect(total(page)).toHaveText(formatTotal(series.reduce((sum, p) => sum + p.revenue, 0)));

    const byRevenue = [...metrics].sort((a, b) => b.totalRevenue - a.totalRevenue).map((m) => LABELS[m.marketplace]);
    await expect(revenueRows(page)).toHaveText(byRevenue);
    await expect(tableMarketplaces(page)).toHaveText(byRevenue);
    expect(await beamIndexes(page, "marketplace-revenue")).toEqual([0]);
  });

  test("a new period reloads with its days; the current period does not; refresh reloads", async ({ page }) => {
    const seen = statsRequests(page);
    await openAnalytics(page);
    // The screen's three figures, then its profit by marketplace, pallet, month and item.
    await expect.poll(() => seen.length).toBe(7);

    await page.getByRole("button", { name: "30 Days" }).click();
    await expect(spinner(page)).toHaveCount(0);
    expect(seen).toHaveLength(7);
    // A late reload for the current period would still show below: the
    // revenue loads are checked in order once the next two loads are in.

    await page.getByRole("button", { name: "7 Days" }).click();
    await expect(heading(page)).toBeVisible();
    await expect(bars(page)).toHaveCount(7);
    await expect(page.getByTestId("revenue-first-date")).toHaveText("");
    await expect(page.getByRole("button", { name: "7 Days" })).toHaveAttribute("aria-pressed", "true");

    await page.getByRole("button", { name: "Refresh" }).click();
    await expect(heading(page)).toBeVisible();
    await expect.poll(() => seen.length).toBe(21);
    expect(seen.filter((path) => path.startsWith("/api/stats/revenue"))).toEqual([
      "/api/stats/revenue?days=30",
      "/api/stats/revenue?days=7",
      "/api/stats/revenue?days=7",
    ]);
    expect(seen.filter((path) => path.startsWith("/api/stats/profit?by=pallet"))).toEqual([
      "/api/stats/profit?by=pallet&days=30",
      "/api/stats/profit?by=pallet&days=7",
      "/api/stats/profit?by=pallet&days=7",
    ]);
  });

  test("a bar's tooltip shows its day's revenue; a chart of zeros draws empty bars (canned revenue answers)", async ({ page }) => {
    let series: RevenuePoint[] = [
      { date: "2026-02-08", revenue: 100 },
      { date: "2026-02-09", revenue: 412.567 },
    ];
    await page.route("**/api/stats/revenue*", (route) => route.fulfill({ json: series }));
    await openAnalytics(page);

    await expect(total(page)).toHaveText("$512.567");
    const tooltip = bars(page).nth(1).getByRole("tooltip");
    await expect(tooltip).toHaveCSS("opacity", "0");
    await bars(page).nth(1).hover();
    await expect(tooltip).toHaveText("$412.57");
    await expect(tooltip).toHaveCSS("opacity", "1");
    // The largest day is the full height of the 192 px chart.
    await expect.poll(() => bars(page).nth(1).evaluate((bar) => bar.getBoundingClientRect().height)).toBe(192);

    series = [
      { date: "2026-02-08", revenue: 0 },
      { date: "2026-02-09", revenue: 0 },
    ];
    await page.getByRole("button", { name: "Refresh" }).click();
    await expect(total(page)).toHaveText("$0.00");
    await expect
      .poll(() => bars(page).evaluateAll((all) => all.map((bar) => (bar as HTMLElement).style.height)))
      .toEqual(["0%", "0%"]);
  });
});

test.describe("analytics with the service unreachable (simulated)", () => {
  test("7 days: the sample figures, seven dated bars, the orderings and the notice", async ({ page }) => {
    const errors: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "error") errors.push(message.text());
    });
    await goOffline(page);
    await openAnalytics(page);
    await page.getByRole("button", { name: "7 Days" }).click();
    await expect(heading(page)).toBeVisible();

    await expect(page.getByText(NOTICE)).toBeVisible();
    expect(errors.some((line) => line.startsWith("Failed to load analytics:"))).toBe(true);
    await expect(headline(page)).toHaveText(["$18,950.00", "278", "102", "3.4"]);
    await expect(bars(page)).toHaveCount(7);
    const today = await page.evaluate(() => new Date().toISOString().slice(0, 10));
    await expect(dateLabels(page)).toHaveText(["", today]);

    const order = ["eBay", "Amazon", "Mercari", "Whatnot", "Facebook"];
    await expect(revenueRows(page)).toHaveText(order);
    await expect(tableMarketplaces(page)).toHaveText(order);
    expect(await beamIndexes(page, "marketplace-revenue")).toEqual([0]);
    await expect(rings(page)).toHaveText(["92%Whatnot", "82%Amazon", "74%eBay", "65%Mercari", "60%Facebook"]);
    expect(await beamIndexes(page, "sell-through")).toEqual([0]);
  });

  test("90 days: the chart shows the last 14 days and the total sums all 90", async ({ page }) => {
    await steadyRandom(page);
    await goOffline(page);
    await openAnalytics(page);
    await page.getByRole("button", { name: "90 Days" }).click();
    await expect(heading(page)).toBeVisible();

    await expect(bars(page)).toHaveCount(14);
    await expect(total(page)).toHaveText("$31,500.00");
    await bars(page).last().hover();
    await expect(bars(page).last().getByRole("tooltip")).toHaveText("$350.00");
  });
});

test.describe("analytics screenshots", { tag: "@screenshots" }, () => {
  for (const [name, width, height] of [
    ["1280", 1280, 800],
    ["700", 700, 900],
  ] as const) {
    test(`live and offline at ${name} px`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      const settle = () => settled(page);
      await openAnalytics(page);
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/analytics-live-${name}.png` });
      await page.getByRole("heading", { name: "Revenue by Marketplace" }).scrollIntoViewIfNeeded();
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/analytics-live-${name}-lower.png` });
      await performance(page).scrollIntoViewIfNeeded();
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/analytics-live-${name}-table.png` });

      await goOffline(page);
      await page.reload();
      await expect(heading(page)).toBeVisible();
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/analytics-offline-${name}.png` });
    });
  }
});
