import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { MarketplaceMetrics, RevenuePoint, SellThroughEntry } from "../../api/records";
import { AnalyticsPage } from "./AnalyticsPage";

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const down = () => Promise.reject(new TypeError("Failed to fetch"));

type Answers = {
  marketplaces?: () => Response | Promise<Response>;
  revenue?: (days: string | null) => Response | Promise<Response>;
  sellThrough?: () => Response | Promise<Response>;
  profit?: (by: string | null, days: string | null) => Response | Promise<Response>;
};

const NO_PROFIT = { itemsSold: 0, revenue: 0, costOfGoods: 0, fees: 0, shippingCost: 0, profit: 0, roi: null };

/**
 * The three statistics operations as the page sees them through fetch, and
 * the profit statistics, which answer no sales unless a test says otherwise.
 */
function fakeService(answers: Answers): Mock {
  const fetch = vi.fn(async (url: string) => {
    const { pathname, searchParams } = new URL(url, "http://app.test");
    if (pathname === "/api/stats/marketplaces") return answers.marketplaces?.() ?? json([]);
    if (pathname === "/api/stats/revenue") return answers.revenue?.(searchParams.get("days")) ?? json([]);
    if (pathname === "/api/stats/sell-through") return answers.sellThrough?.() ?? json([]);
    if (pathname === "/api/stats/profit") {
      const [by, days] = [searchParams.get("by"), searchParams.get("days")];
      return answers.profit?.(by, days) ?? json({ by, days: Number(days), rows: [], totals: NO_PROFIT });
    }
    return json({ message: "Not found" }, 404);
  });
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

function metric(marketplace: MarketplaceMetrics["marketplace"], totalRevenue: number, sellThroughRate = 60): MarketplaceMetrics {
  return { marketplace, activeListings: 2, totalSold: 3, totalRevenue, averagePrice: 12.345, averageDaysToSell: 2.25, sellThroughRate };
}

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function showAnalytics() {
  render(
    <MemoryRouter>
      <AnalyticsPage />
    </MemoryRouter>,
  );
  expect(screen.getByRole("status", { name: "Loading analytics" })).toBeInTheDocument();
  await screen.findByRole("heading", { name: "Analytics" });
}

async function choosePeriod(label: string) {
  await userEvent.click(screen.getByRole("button", { name: label }));
  await screen.findByRole("heading", { name: "Analytics" });
}

function headline(): string[] {
  return screen.getAllByTestId("metric-card").map((card) => card.querySelectorAll("p")[1]?.textContent ?? "");
}

function revenueRows(): string[] {
  return screen
    .queryAllByTestId("marketplace-revenue")
    .map((row) => `${row.querySelector("span.font-medium")?.textContent}${row.querySelector("[data-slot=border-beam]") ? " *" : ""}`);
}

function rings(): string[] {
  return screen
    .queryAllByTestId("sell-through")
    .map((ring) => `${ring.textContent}${ring.querySelector("[data-slot=border-beam]") ? " *" : ""}`);
}

function tableRows(): HTMLTableRowElement[] {
  const performance = screen.getByRole("region", { name: "Marketplace Performance" });
  return within(within(performance).getByRole("table")).getAllByRole("row").slice(1) as HTMLTableRowElement[];
}

function labels(): [string, string] {
  return [screen.getByTestId("revenue-first-date").textContent ?? "", screen.getByTestId("revenue-last-date").textContent ?? ""];
}

describe("AnalyticsPage", () => {
  it("shows the sample figures and the notice with the service unreachable", async () => {
    fakeService({ marketplaces: down, revenue: down, sellThrough: down });
    await showAnalytics();
    await choosePeriod("7 Days");

    expect(errors).toHaveBeenCalledWith("Failed to load analytics:", expect.any(TypeError));
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(headline()).toEqual(["$18,950.00", "278", "102", "3.4"]);
    expect(screen.getAllByTestId("revenue-bar")).toHaveLength(7);
    expect(labels()).toEqual(["", new Date().toISOString().slice(0, 10)]);
    expect(revenueRows()).toEqual(["eBay *", "Amazon", "Mercari", "Whatnot", "Facebook"]);
    expect(tableRows().map((row) => row.cells[0].textContent)).toEqual(["eBay", "Amazon", "Mercari", "Whatnot", "Facebook"]);
    expect(rings()).toEqual(["92%Whatnot *", "82%Amazon", "74%eBay", "65%Mercari", "60%Facebook"]);
    expect(screen.getAllByTestId("marketplace-revenue")[0]).toHaveTextContent("45 active128 sold74.0% sell-through");
  });

  it("replaces all three lists by the samples when only one request fails", async () => {
    fakeService({
      marketplaces: () => json([metric("SHOPIFY", 99)]),
      revenue: () => json([{ date: "2026-02-09", revenue: 1 }]),
      sellThrough: () => json({ message: "Database is busy" }, 503),
    });
    await showAnalytics();

    expect(errors).toHaveBeenCalledWith("Failed to load analytics:", expect.objectContaining({ name: "ApiError", status: 503 }));
    expect(headline()[0]).toBe("$18,950.00");
    expect(revenueRows()[0]).toBe("eBay *");
    expect(screen.getAllByTestId("revenue-bar")).toHaveLength(14);
  });

  it("shows zeros and empty widgets for an answer of empty lists", async () => {
    fakeService({});
    await showAnalytics();

    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
    expect(headline()).toEqual(["$0.00", "0", "0", "0.0"]);
    expect(screen.queryAllByTestId("revenue-bar")).toHaveLength(0);
    expect(rings()).toEqual([]);
    expect(revenueRows()).toEqual([]);
    expect(tableRows()).toEqual([]);
    expect(labels()).toEqual(["", ""]);
    expect(screen.getByTestId("revenue-total")).toHaveTextContent("$0.00");
  });

  it("asks for the period's days, reloads on a new period and on refresh, not on the current period", async () => {
    const fetch = fakeService({});
    const revenuePaths = () => fetch.mock.calls.map(([url]) => url as string).filter((url) => url.startsWith("/api/stats/revenue"));
    // The requests of the figures above the profit, which loads on its own.
    const figureRequests = () => fetch.mock.calls.filter(([url]) => !(url as string).startsWith("/api/stats/profit")).length;
    await showAnalytics();
    expect(screen.getByRole("button", { name: "30 Days" })).toHaveAttribute("aria-pressed", "true");

    await userEvent.click(screen.getByRole("button", { name: "30 Days" }));
    expect(screen.queryByRole("status", { name: "Loading analytics" })).toBeNull();
    expect(figureRequests()).toBe(3);

    await choosePeriod("90 Days");
    await userEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await screen.findByRole("heading", { name: "Analytics" });
    expect(revenuePaths()).toEqual(["/api/stats/revenue?days=30", "/api/stats/revenue?days=90", "/api/stats/revenue?days=90"]);
    expect(figureRequests()).toBe(9);
    expect(screen.getByRole("button", { name: "90 Days" })).toHaveAttribute("aria-pressed", "true");
  });

  it("draws the last 14 days, totals the whole period and dates both ends", async () => {
    const series: RevenuePoint[] = Array.from({ length: 30 }, (_, i) => ({
      date: `2026-01-${String(i + 1).padStart(2, "0")}`,
      revenue: i === 29 ? 412.567 : 0,
    }));
    fakeService({ revenue: () => json(series) });
    await showAnalytics();

    const bars = screen.getAllByTestId("revenue-bar");
    expect(bars).toHaveLength(14);
    expect(within(bars[13]).getByRole("tooltip", { hidden: true })).toHaveTextContent("$412.57");
    expect(screen.getByTestId("revenue-total")).toHaveTextContent("$412.567");
    expect(labels()).toEqual(["2026-01-17", "2026-01-30"]);
  });

  it("groups a chart total of 2500 as $2,500.00", async () => {
    fakeService({ revenue: () => json([{ date: "2026-02-08", revenue: 2000 }, { date: "2026-02-09", revenue: 500 }]) });
    await showAnalytics();
    expect(screen.getByTestId("revenue-total")).toHaveTextContent("$2,500.00");
  });

  it("fills the table highest revenue first and colours the sell-through by threshold", async () => {
    const metrics = [metric("EBAY", 10, 49.9), metric("AMAZON", 40, 75), metric("MERCARI", 30, 74.9), metric("WHATNOT", 20, 50)];
    const sellThrough: SellThroughEntry[] = [{ marketplace: "EBAY", rate: 12.5 }];
    fakeService({ marketplaces: () => json(metrics), sellThrough: () => json(sellThrough) });
    await showAnalytics();

    expect(
      tableRows().map((row) => [...row.cells].map((cell) => cell.textContent)),
    ).toEqual([
      ["Amazon", "2", "3", "$40.00", "$12.35", "2.3", "75.0%"],
      ["Mercari", "2", "3", "$30.00", "$12.35", "2.3", "74.9%"],
      ["Whatnot", "2", "3", "$20.00", "$12.35", "2.3", "50.0%"],
      ["eBay", "2", "3", "$10.00", "$12.35", "2.3", "49.9%"],
    ]);
    expect(tableRows().map((row) => row.cells[6].className.match(/text-(success|warning|error)/)?.[1])).toEqual([
      "success",
      "warning",
      "warning",
      "error",
    ]);
    expect(rings()).toEqual(["13%eBay *"]);
  });
});
