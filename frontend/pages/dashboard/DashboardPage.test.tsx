import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { Listing, OverviewStats } from "../../api/records";
import { DashboardPage } from "./DashboardPage";

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

/** The service as the page sees it: every request goes through fetch. */
function fakeService(answer: () => Response | Promise<Response>): Mock {
  const fetch = vi.fn(async () => answer());
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

function recent(n: number): Listing {
  return { id: `r${n}`, pwid: `PWID${n}`, marketplace: "WHATNOT", title: `Recent ${n}`, price: n, condition: "NEW", status: "SOLD" };
}

const served: OverviewStats = {
  listingsCreatedToday: 3,
  listingsPublishedToday: 2,
  soldToday: 1,
  revenueToday: 1234.5,
  totalListings: 2400,
  totalActive: 1100,
  totalSold: 900,
  totalRevenue: 1234.5678,
  byStatus: { DRAFT: 0, ACTIVE: 1100, SOLD: 900 },
  byMarketplace: { OTHER: 0, MERCARI: 40, AMAZON: 40, EBAY: 10 },
  averagePrice: 10,
  averageDaysToSell: 2.25,
  recentListings: [1, 2, 3, 4, 5, 6, 7].map(recent),
};

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function showDashboard() {
  render(<DashboardPage />);
  expect(screen.getByRole("status", { name: "Loading statistics" })).toBeInTheDocument();
  await screen.findByRole("heading", { name: "Dashboard" });
}

function statValue(title: string): string {
  return screen.getByText(title, { selector: "p" }).nextElementSibling?.textContent ?? "";
}

function statuses(): string[] {
  return screen.queryAllByTestId("status-count").map((row) => row.textContent ?? "");
}

function marketplaces(): string[] {
  return screen
    .queryAllByTestId("marketplace-summary")
    .map((row) => `${row.textContent}${row.hasAttribute("data-leading") ? " *" : ""}`);
}

function recentTitles(): string[] {
  return screen.getAllByTestId("recent-listing").map((row) => row.querySelector("p")?.textContent ?? "");
}

describe("DashboardPage", () => {
  it("shows the sample statistics and the notice when the service is unreachable", async () => {
    const failure = new TypeError("Failed to fetch");
    fakeService(() => Promise.reject(failure));
    await showDashboard();

    expect(errors).toHaveBeenCalledWith("Failed to load stats:", failure);
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(
      ["Total Listings", "Active Listings", "Total Sold", "Total Revenue", "Created Today", "Published Today", "Sold Today", "Revenue Today"].map(
        statValue,
      ),
    ).toEqual(["156", "89", "67", "$12,450.00", "12", "8", "5", "$847.50"]);
    expect(statuses()).toEqual(["Draft24", "Active89", "Sold67", "Ended12", "Relisted8"]);
    expect(marketplaces()).toEqual([
      "eBay78 listings$4357.63 *",
      "Amazon32 listings$1787.74",
      "Whatnot18 listings$1005.61",
      "Mercari15 listings$838.00",
      "Facebook10 listings$558.67",
      "Shopify3 listings$167.60",
    ]);
    expect(statValue("Avg. Price")).toBe("$79.81");
    expect(statValue("Avg. Days to Sell")).toBe("4.2");
    expect(recentTitles()).toEqual([
      "Apple AirPods Pro 2nd Gen - Open Box",
      "Samsung Galaxy Watch 6 - Like New",
      "Sony WH-1000XM5 Headphones",
    ]);
  });

  it("shows the service's figures without the notice", async () => {
    fakeService(() => json(served));
    await showDashboard();

    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
    expect(statValue("Total Listings")).toBe("2400");
    expect(statValue("Total Revenue")).toBe("$1,234.568");
    expect(statValue("Revenue Today")).toBe("$1234.50");
    expect(statValue("Avg. Days to Sell")).toBe("2.3");
    expect(statuses()).toEqual(["Draft0", "Active1100", "Sold900"]);
    // Equal counts: both listed in the service's order, only the first highlighted.
    expect(marketplaces()).toEqual(["Mercari40 listings$280.00 *", "Amazon40 listings$280.00", "eBay10 listings$70.00"]);
    expect(recentTitles()).toEqual(["Recent 1", "Recent 2", "Recent 3", "Recent 4", "Recent 5"]);
    const first = screen.getAllByTestId("recent-listing")[0];
    expect(within(first).getByText("Whatnot")).toBeInTheDocument();
    expect(within(first).getByText("Sold")).toBeInTheDocument();
    expect(within(first).getByText("$1.00")).toBeInTheDocument();
  });

  it("shows zeros for an answer that leaves out every count and amount", async () => {
    fakeService(() => json({ byStatus: {}, byMarketplace: {} }));
    await showDashboard();

    expect(["Total Listings", "Total Revenue", "Revenue Today", "Avg. Price", "Avg. Days to Sell"].map(statValue)).toEqual([
      "0",
      "$0.00",
      "$0.00",
      "$0.00",
      "0.0",
    ]);
    expect(statuses()).toEqual([]);
    expect(marketplaces()).toEqual([]);
    expect(recentTitles()).toHaveLength(3);
  });

  it("reloads on Refresh Data, and drops the notice once the service answers", async () => {
    let answer: () => Promise<Response> = () => Promise.reject(new TypeError("Failed to fetch"));
    const fetch = fakeService(() => answer());
    await showDashboard();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();

    let respond!: (response: Response) => void;
    answer = () => new Promise((resolve) => (respond = resolve));
    await userEvent.click(screen.getByRole("button", { name: "Refresh Data" }));
    // The spinner takes the whole screen, Refresh Data included, until the answer is in.
    expect(screen.getByRole("status", { name: "Loading statistics" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Refresh Data" })).toBeNull();
    respond(json(served));
    await screen.findByRole("heading", { name: "Dashboard" });

    expect(fetch).toHaveBeenCalledTimes(2);
    expect(fetch.mock.calls.every(([url]) => url === "/api/stats")).toBe(true);
    expect(statValue("Total Listings")).toBe("2400");
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it("does nothing on New Listing", async () => {
    const fetch = fakeService(() => json(served));
    await showDashboard();
    await userEvent.click(screen.getByRole("button", { name: "New Listing" }));
    await waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    expect(statValue("Total Listings")).toBe("2400");
  });
});
