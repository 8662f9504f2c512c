import type { Page } from "@playwright/test";
import { formatCount, formatDecimal, formatPrice, formatTotal } from "../../../frontend/ui/format";
import { expect, goOffline, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

type Overview = {
  totalListings: number;
  totalActive: number;
  totalSold: number;
  totalRevenue: number;
  listingsCreatedToday: number;
  listingsPublishedToday: number;
  soldToday: number;
  revenueToday: number;
  byStatus: Record<string, number>;
  byMarketplace: Record<string, number>;
  averagePrice: number;
  averageDaysToSell: number;
  recentListings: { title: string }[];
};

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

const spinner = (page: Page) => page.getByRole("status", { name: "Loading statistics" });
const heading = (page: Page) => page.getByRole("heading", { name: "Dashboard" });

async function openDashboard(page: Page) {
  await page.goto("/");
  await expect(heading(page)).toBeVisible();
}

function statValue(page: Page, title: string) {
  return page.getByTestId("stat-card").filter({ has: page.getByText(title, { exact: true }) }).locator("p").nth(1);
}

function performanceValue(page: Page, label: string) {
  return page.getByText(label, { exact: true }).locator("xpath=following-sibling::p");
}

async function statValues(page: Page, titles: string[]): Promise<string[]> {
  return Promise.all(titles.map((title) => statValue(page, title).textContent().then((text) => text ?? "")));
}

async function marketplaceRows(page: Page): Promise<string[]> {
  const rows = page.getByTestId("marketplace-summary");
  const texts = await rows.allTextContents();
  const leading = await rows.evaluateAll((elements) => elements.map((element) => element.hasAttribute("data-leading")));
  return texts.map((text, i) => (leading[i] ? `${text} (leading)` : text));
}

const recentTitles = (page: Page) => page.getByTestId("recent-listing").locator("p.truncate");

/** The error lines the page writes to its console. */
function consoleErrors(page: Page): string[] {
  const lines: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") lines.push(message.text());
  });
  return lines;
}

/** The eight statistic cards, in the order the screen shows them. */
const STAT_TITLES = [
  "Total Listings",
  "Active Listings",
  "Total Sold",
  "Total Revenue",
  "Created Today",
  "Published Today",
  "Sold Today",
  "Revenue Today",
];

test.describe("dashboard against the service", () => {
  test("shows the service's overview without the sample notice", async ({ page, request }) => {
    const stats: Overview = await (await request.get("/api/stats")).json();
    await page.goto("/");
    await expect(heading(page)).toBeVisible();

    await expect(page.getByText(NOTICE)).toHaveCount(0);
    expect(
      await statValues(page, STAT_TITLES),
    ).toEqual([
      formatCount(stats.totalListings),
      formatCount(stats.totalActive),
      formatCount(stats.totalSold),
      formatTotal(stats.totalRevenue),
      formatCount(stats.listingsCreatedToday),
      formatCount(stats.listingsPublishedToday),
      formatCount(stats.soldToday),
      formatPrice(stats.revenueToday),
    ]);
    await expect(page.getByTestId("status-count")).toHaveText(
      Object.entries(stats.byStatus).map(([code, count]) => `${code.charAt(0)}${code.slice(1).toLowerCase()}${count}`),
    );

    const expected = Object.entries(stats.byMarketplace)
      .filter(([, count]) => count > 0)
      .sort((a, b) => b[1] - a[1]);
    expect(await marketplaceRows(page)).toEqual(
      expected.map(
        ([code, count], i) =>
          `${LABELS[code]}${count} listings${formatPrice(count * stats.averagePrice * 0.7)}${i === 0 ? " (leading)" : ""}`,
      ),
    );
    await expect(performanceValue(page, "Avg. Price")).toHaveText(formatPrice(stats.averagePrice));
    await expect(performanceValue(page, "Avg. Days to Sell")).toHaveText(formatDecimal(stats.averageDaysToSell, 1));
    await expect(recentTitles(page)).toHaveText(stats.recentListings.slice(0, 5).map((listing) => listing.title));
  });

  test("Refresh Data shows the spinner and loads again", async ({ page }) => {
    const loads: string[] = [];
    // The sidebar's task count and the double-sale banner ask for theirs on every screen.
    const everyScreen = ["/api/tasks", "/api/alerts"];
    page.on("request", (r) => {
      const path = new URL(r.url()).pathname;
      if (path.startsWith("/api/") && !everyScreen.includes(path)) loads.push(path);
    });
    await openDashboard(page);
    expect(loads).toEqual(["/api/stats"]);

    // Hold the answer so that the spinner can be seen standing in for the screen.
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/stats", async (route) => {
      await held;
      await route.continue();
    });
    await page.getByRole("button", { name: "Refresh Data" }).click();
    await expect(spinner(page)).toBeVisible();
    await expect(page.getByRole("button", { name: "Refresh Data" })).toHaveCount(0);
    release();
    await expect(heading(page)).toBeVisible();
    expect(loads).toEqual(["/api/stats", "/api/stats"]);
  });

  test("shows ties, the first five recent listings and both money forms as the answer gives them (canned answer)", async ({ page }) => {
    const recent = Array.from({ length: 7 }, (_, i) => ({
      id: `r${i + 1}`,
      pwid: `PWID${i + 1}`,
      title: `Recent listing ${i + 1}`,
      price: 10 + i,
      marketplace: "WHATNOT",
      condition: "NEW",
      status: "ACTIVE",
    }));
    await page.route("**/api/stats", (route) =>
      route.fulfill({
        json: {
          totalRevenue: 1234.5678,
          revenueToday: 1234.5,
          byStatus: { DRAFT: 1 },
          byMarketplace: { MERCARI: 5, SHOPIFY: 9, AMAZON: 9, OTHER: 0 },
          averagePrice: 100,
          recentListings: recent,
        },
      }),
    );
    await openDashboard(page);

    expect(await statValues(page, ["Total Listings", "Total Revenue", "Revenue Today"])).toEqual(["0", "$1,234.568", "$1234.50"]);
    expect(await marketplaceRows(page)).toEqual([
      "Shopify9 listings$630.00 (leading)",
      "Amazon9 listings$630.00",
      "Mercari5 listings$350.00",
    ]);
    await expect(recentTitles(page)).toHaveText(recent.slice(0, 5).map((listing) => listing.title));
    await expect(performanceValue(page, "Avg. Days to Sell")).toHaveText("0.0");
  });
});

test.describe("dashboard with the service unreachable (simulated)", () => {
  test("shows the sample statistics, the notice and the log line, until a load succeeds", async ({ page }) => {
    const errors = consoleErrors(page);
    await goOffline(page);
    await openDashboard(page);

    await expect(page.getByText(NOTICE)).toBeVisible();
    expect(errors.some((line) => line.startsWith("Failed to load stats:"))).toBe(true);
    expect(
      await statValues(page, STAT_TITLES),
    ).toEqual(["156", "89", "67", "$12,450.00", "12", "8", "5", "$847.50"]);
    await expect(page.getByTestId("status-count")).toHaveText(["Draft24", "Active89", "Sold67", "Ended12", "Relisted8"]);
    expect(await marketplaceRows(page)).toEqual([
      "eBay78 listings$4357.63 (leading)",
      "Amazon32 listings$1787.74",
      "Whatnot18 listings$1005.61",
      "Mercari15 listings$838.00",
      "Facebook10 listings$558.67",
      "Shopify3 listings$167.60",
    ]);
    await expect(performanceValue(page, "Avg. Price")).toHaveText("$79.81");
    await expect(performanceValue(page, "Avg. Days to Sell")).toHaveText("4.2");
    await expect(recentTitles(page)).toHaveText([
      "Apple AirPods Pro 2nd Gen - Open Box",
      "Samsung Galaxy Watch 6 - Like New",
      "Sony WH-1000XM5 Headphones",
    ]);

    await page.unrouteAll();
    await page.getByRole("button", { name: "Refresh Data" }).click();
    await expect(heading(page)).toBeVisible();
    await expect(page.getByText(NOTICE)).toHaveCount(0);
    await expect(statValue(page, "Total Listings")).not.toHaveText("156");
  });
});

test.describe("dashboard screenshots", { tag: "@screenshots" }, () => {
  for (const [name, width, height] of [
    ["1280", 1280, 800],
    ["700", 700, 900],
  ] as const) {
    test(`live and offline at ${name} px`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      const settle = () => settled(page);
      await openDashboard(page);
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/dashboard-live-${name}.png` });
      await page.getByRole("heading", { name: "Status Overview" }).or(page.getByText("Status Overview")).first().scrollIntoViewIfNeeded();
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/dashboard-live-${name}-lower.png` });

      await goOffline(page);
      await page.reload();
      await expect(heading(page)).toBeVisible();
      await settle();
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/dashboard-offline-${name}.png` });
    });
  }
});
