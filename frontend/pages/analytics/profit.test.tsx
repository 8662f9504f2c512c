import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { ProfitRow } from "../../api/records";
import { AnalyticsPage } from "./AnalyticsPage";
import { profitCsv } from "./profitCsv";

const download = vi.hoisted(() => ({ calls: [] as Array<[string, string]> }));
vi.mock("../../ui/downloadCsv", () => ({ downloadCsv: (text: string, name: string) => download.calls.push([text, name]) }));

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const figures = (revenue: number, costOfGoods: number, fees: number, shippingCost: number, itemsSold = 1) => {
  const profit = Math.round((revenue - costOfGoods - fees - shippingCost) * 100) / 100;
  return { itemsSold, revenue, costOfGoods, fees, shippingCost, profit, roi: costOfGoods > 0 ? profit / costOfGoods : null };
};

const TOTALS = figures(1510.5, 640, 190.25, 60, 9);
const ANSWERS: Record<string, unknown> = {
  marketplace: {
    rows: [
      { key: "AMAZON", ...figures(410.5, 140, 55.25, 20, 3) },
      { key: "EBAY", ...figures(1100, 500, 135, 40, 6) },
    ],
    totals: TOTALS,
  },
  pallet: {
    rows: [
      { key: null, ...figures(300, 0, 40, 10, 2) },
      { key: "PAL 7", ...figures(1210.5, 640, 150.25, 50, 7) },
    ],
    totals: TOTALS,
  },
  month: {
    rows: [
      { key: "2026-11", ...figures(510.5, 240, 60.25, 20, 3) },
      { key: "2026-12", ...figures(1000, 400, 130, 40, 6) },
    ],
    totals: TOTALS,
  },
};

/** Items sold, best first as the service sorts them: "Item 1" earned most. */
function items(count: number): ProfitRow[] {
  return Array.from({ length: count }, (_, index) => ({
    key: `PWID${index + 1}`,
    label: `Item ${index + 1}`,
    ...figures(100 - index * 10, 20, 5, 5),
  }));
}

type Call = { by: string | null; days: string | null };

function fakeService(itemRows: ProfitRow[] = items(12), profit?: (call: Call) => Response | Promise<Response>) {
  const calls: Call[] = [];
  const fetch = vi.fn(async (url: string) => {
    const { pathname, searchParams } = new URL(url, "http://app.test");
    if (pathname === "/api/stats/profit") {
      const call = { by: searchParams.get("by"), days: searchParams.get("days") };
      calls.push(call);
      if (profit) return profit(call);
      const answer = call.by === "item" ? { rows: itemRows, totals: TOTALS } : ANSWERS[call.by ?? ""];
      return json({ by: call.by, days: Number(call.days), ...(answer as object) });
    }
    if (pathname.startsWith("/api/stats/")) return json([]);
    return json({ message: "Not found" }, 404);
  });
  vi.stubGlobal("fetch", fetch);
  return calls;
}

async function showAnalytics() {
  const user = userEvent.setup();
  render(
    <MemoryRouter>
      <AnalyticsPage />
    </MemoryRouter>,
  );
  await screen.findByRole("heading", { name: "Analytics" });
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading profit" })).toBeNull());
  return user;
}

const table = (name: string) => screen.getByRole("table", { name });
function cells(name: string, part: "tbody" | "tfoot" = "tbody"): string[][] {
  const rows = [...table(name).querySelectorAll(`${part} tr`)] as HTMLTableRowElement[];
  return rows.map((row) => [...row.cells].map((cell) => cell.textContent ?? ""));
}
const firstCells = (name: string) => cells(name).map((row) => row[0]);

let errors: Mock;
beforeEach(() => {
  download.calls = [];
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("profit on the Analytics screen", () => {
  it("asks for each grouping over the chosen period, and again on a new period and on refresh", async () => {
    const calls = fakeService();
    const user = await showAnalytics();
    expect(calls).toEqual(["marketplace", "pallet", "month", "item"].map((by) => ({ by, days: "30" })));
    await user.click(screen.getByRole("button", { name: "7 Days" }));
    await waitFor(() => expect(calls.filter((call) => call.days === "7")).toHaveLength(4));
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(calls.filter((call) => call.days === "7")).toHaveLength(8));
  });

  it("shows the period's profit beside its revenue", async () => {
    fakeService();
    await showAnalytics();
    const summary = screen.getByRole("region", { name: "Profit" });
    const shown = Object.fromEntries(within(summary).getAllByRole("term").map((term) => [term.textContent, term.nextElementSibling?.textContent]));
    expect(shown).toEqual({
      Revenue: "$1,510.50",
      Profit: "$620.25",
      "Cost of goods": "$640.00",
      Fees: "$190.25",
      Shipping: "$60.00",
      "Return on cost": "96.9%",
      "Items sold": "9",
    });
  });

  it("tables the earnings by marketplace, pallet and month, each with the period's totals", async () => {
    fakeService();
    await showAnalytics();
    expect(cells("Profit by Marketplace")).toEqual([
      ["Amazon", "3", "$410.50", "$140.00", "$55.25", "$20.00", "$195.25", "139.5%"],
      ["eBay", "6", "$1,100.00", "$500.00", "$135.00", "$40.00", "$425.00", "85.0%"],
    ]);
    expect(cells("Profit by Marketplace", "tfoot")).toEqual([["Total", "9", "$1,510.50", "$640.00", "$190.25", "$60.00", "$620.25", "96.9%"]]);
    // Sales of items in no pallet have no cost to return on.
    expect(cells("Profit by Pallet")[0]).toEqual(["No pallet", "2", "$300.00", "$0.00", "$40.00", "$10.00", "$250.00", "—"]);
    expect(within(table("Profit by Pallet")).getByRole("link", { name: "PAL 7" })).toHaveAttribute("href", "/pallets/PAL%207");
    expect(firstCells("Profit by Month")).toEqual(["November 2026", "December 2026"]);
  });

  it.each([
    [12, ["Item 1", "Item 2", "Item 3", "Item 4", "Item 5"], ["Item 12", "Item 11", "Item 10", "Item 9", "Item 8"]],
    // Fewer than ten: the worst are those the best leave, so none stands in both.
    [7, ["Item 1", "Item 2", "Item 3", "Item 4", "Item 5"], ["Item 7", "Item 6"]],
    [3, ["Item 1", "Item 2", "Item 3"], ["Every item sold in this period is among the best 5."]],
    [0, ["No sales in this period."], ["No sales in this period."]],
  ])("of %i items sold, shows the five best and the five worst by profit", async (count, best, worst) => {
    fakeService(items(count));
    await showAnalytics();
    expect(firstCells("Best Sellers").map((cell) => cell.replace(/PWID\d+$/, ""))).toEqual(best);
    expect(firstCells("Worst Sellers").map((cell) => cell.replace(/PWID\d+$/, ""))).toEqual(worst);
  });

  it("shows an item's figures as single amounts", async () => {
    fakeService(items(1));
    await showAnalytics();
    expect(cells("Best Sellers")).toEqual([["Item 1PWID1", "1", "$100.00", "$20.00", "$5.00", "$5.00", "$70.00", "350.0%"]]);
  });

  it.each([
    ["the service cannot be reached", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["the service has no profit figures (an older service)", () => json({ message: "Not found" }, 404)],
    ["the answer has no rows", () => json({ by: "marketplace", rows: "none" })],
  ])("shows sample profit with the notice when %s, and the figures above as they are", async (_name, answer) => {
    fakeService(items(3), answer);
    await showAnalytics();
    expect(errors).toHaveBeenCalledWith("Failed to load profit:", expect.anything());
    // The figures above loaded: only the profit is samples, and its notice says so.
    expect(screen.getAllByText("Service unavailable: showing sample data")).toHaveLength(1);
    expect(cells("Profit by Marketplace").length).toBeGreaterThan(0);
    expect(firstCells("Best Sellers")).toHaveLength(5);
  });
});

describe("the profit tables' CSV", () => {
  it("writes a table's rows and its totals, money in cents and the return as a percentage", () => {
    const text = profitCsv(
      [
        { key: "EBAY", ...figures(1100, 500, 135, 40, 6) },
        { key: "ETSY", ...figures(10, 0, 1.5, 0) },
      ],
      "marketplace",
      TOTALS,
    );
    expect(text).toBe(
      "\uFEFF" +
        [
          "Marketplace,Items sold,Revenue,Cost of goods,Fees,Shipping,Profit,Return on cost (%)",
          "eBay,6,1100.00,500.00,135.00,40.00,425.00,85.00",
          // A marketplace this build does not know keeps its code; no cost, no return.
          "ETSY,1,10.00,0.00,1.50,0.00,8.50,",
          "Total,9,1510.50,640.00,190.25,60.00,620.25,96.91",
        ].join("\r\n"),
    );
  });

  it.each([
    ["a pallet code that reads as a formula", "pallet", { key: "=HYPERLINK(1)", ...figures(5, 1, 0, 0) }, "'=HYPERLINK(1),1,5.00"],
    ["the items in no pallet", "pallet", { key: null, ...figures(5, 0, 0, 0) }, "No pallet,1,5.00"],
    ["a month as its key", "month", { key: "2026-12", ...figures(5, 1, 0, 0) }, "2026-12,1,5.00"],
    ["an item's PWID and title, quoted where they hold a comma", "item", { key: "PW-1", label: "-Lamp, brass", ...figures(5, 1, 0, 0) }, `PW-1,"'-Lamp, brass",1,5.00`],
    ["a loss, a number and no formula", "item", { key: "PW-2", label: "Mug", ...figures(5, 10, 0, 0) }, "PW-2,Mug,1,5.00,10.00,0.00,0.00,-5.00,-50.00"],
  ] as const)("writes %s", (_name, by, row, start) => {
    const [, line] = profitCsv([row], by).split("\r\n");
    expect(line.startsWith(start)).toBe(true);
  });

  it("exports the table shown as a file named for it, the period and the day", async () => {
    fakeService(items(7));
    const user = await showAnalytics();
    await user.click(screen.getByRole("button", { name: "Export CSV of Profit by Pallet" }));
    await user.click(screen.getByRole("button", { name: "Export CSV of Worst Sellers" }));
    const today = new Date().toISOString().slice(0, 10);
    expect(download.calls.map(([, name]) => name)).toEqual([`profit-by-pallet-30-days-${today}.csv`, `worst-sellers-30-days-${today}.csv`]);
    const [pallets, worst] = download.calls.map(([text]) => text.replace(/^\uFEFF/, "").split("\r\n"));
    expect(pallets).toEqual([
      "Pallet,Items sold,Revenue,Cost of goods,Fees,Shipping,Profit,Return on cost (%)",
      "No pallet,2,300.00,0.00,40.00,10.00,250.00,",
      "PAL 7,7,1210.50,640.00,150.25,50.00,370.25,57.85",
      "Total,9,1510.50,640.00,190.25,60.00,620.25,96.91",
    ]);
    expect(worst.map((line) => line.split(",").slice(0, 2).join(","))).toEqual(["PWID,Title", "PWID7,Item 7", "PWID6,Item 6"]);
  });

  it("offers no export of a table without rows", async () => {
    fakeService([]);
    await showAnalytics();
    expect(screen.getByRole("button", { name: "Export CSV of Best Sellers" })).toBeDisabled();
  });
});
