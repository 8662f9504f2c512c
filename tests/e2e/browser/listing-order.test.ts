import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

type Listing = {
  id: string;
  pwid: string;
  title: string;
  price: number;
  status: string;
  marketplace: string;
  views?: number;
  createdAt?: string;
  updatedAt?: string;
};
type View = "Cards" | "Table";

/** At least this many listings are drawn at the top of either view: a check compares every one drawn. */
const FIRST = 3;

const sortControl = (page: Page) => page.getByRole("combobox", { name: "Sort by" });
const bar = (page: Page) => page.getByRole("region", { name: "Selected listings" });

/**
 * The PWIDs of the listings drawn at the top of the view, in the order shown,
 * beside as many of `expected` (only the top of the list is drawn).
 */
async function shownAgainst(page: Page, view: View, expected: string[]) {
  const pwids = view === "Cards" ? page.locator("[data-slot=listing-card] h3 + p") : page.locator("tbody tr:not([aria-hidden]) td:first-child p + p");
  const shown = await pwids.allTextContents();
  return { shown: shown.length >= FIRST ? shown : "too few drawn", expected: expected.slice(0, shown.length) };
}

/** Waits until the top of the view shows `expected` in its order. */
async function expectOrder(page: Page, view: View, expected: string[], message?: string) {
  await expect
    .poll(async () => {
      const { shown, expected: top } = await shownAgainst(page, view, expected);
      return shown === "too few drawn" ? shown : JSON.stringify(shown) === JSON.stringify(top) ? "in order" : { shown, top };
    }, { message })
    .toBe("in order");
}

async function heldListings(request: APIRequestContext, query = ""): Promise<Listing[]> {
  const response = await request.get(`/api/listings${query}`);
  expect(response.ok()).toBe(true);
  return response.json();
}

async function showListings(page: Page, view: View) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  if (view === "Table") await page.getByRole("button", { name: "Table" }).click();
  await expect(page.locator("[data-slot=listing-card], tbody tr").first()).toBeVisible();
}

async function tiles(page: Page): Promise<string[]> {
  return page.locator("[data-slot=count-tile]").allTextContents();
}

// The orders worked out here on their own, from the service's records; ties keep the service's order.
const titles = new Intl.Collator("en-US", { sensitivity: "base", numeric: true });
const time = (stamp?: string) => (stamp ? Date.parse(stamp) : Number.NaN);
type Order = { option: string; compare: (a: Listing, b: Listing) => number };
const ORDERS: Order[] = [
  { option: "Price: Low to High", compare: (a, b) => a.price - b.price },
  { option: "Price: High to Low", compare: (a, b) => b.price - a.price },
  { option: "Created: Newest First", compare: (a, b) => time(b.createdAt) - time(a.createdAt) },
  { option: "Created: Oldest First", compare: (a, b) => time(a.createdAt) - time(b.createdAt) },
  { option: "Updated: Newest First", compare: (a, b) => time(b.updatedAt) - time(a.updatedAt) },
  { option: "Updated: Oldest First", compare: (a, b) => time(a.updatedAt) - time(b.updatedAt) },
  { option: "Views: Most First", compare: (a, b) => (b.views ?? 0) - (a.views ?? 0) },
  { option: "Views: Fewest First", compare: (a, b) => (a.views ?? 0) - (b.views ?? 0) },
  { option: "Title: A to Z", compare: (a, b) => titles.compare(a.title, b.title) },
  { option: "Title: Z to A", compare: (a, b) => titles.compare(b.title, a.title) },
];
const firstOf = (listings: Listing[], order?: Order) => (order ? [...listings].sort(order.compare) : listings).map((listing) => listing.pwid);

test.describe("the order of the listings", () => {
  for (const view of ["Cards", "Table"] as const) {
    test(`each order of the sort control in the ${view.toLowerCase()} view, without a reload`, async ({ page, request }) => {
      const held = await heldListings(request);
      expect(held.length).toBeGreaterThan(300);
      let loads = 0;
      page.on("request", (sent) => {
        if (sent.method() === "GET" && new URL(sent.url()).pathname === "/api/listings") loads++;
      });
      await showListings(page, view);
      expect(loads).toBe(1);
      const counts = await tiles(page);
      for (const order of ORDERS) {
        await sortControl(page).selectOption({ label: order.option });
        await expectOrder(page, view, firstOf(held, order), order.option);
      }
      await sortControl(page).selectOption({ label: "Sort: Default Order" });
      await expectOrder(page, view, firstOf(held));
      expect(loads).toBe(1);
      expect(await tiles(page)).toEqual(counts);
    });
  }

  test("the table's Item, Price and Views headers order it, and say how", async ({ page, request }) => {
    const held = await heldListings(request);
    await showListings(page, "Table");
    const header = (name: string) => page.getByRole("columnheader", { name });
    const byName = Object.fromEntries(ORDERS.map((order) => [order.option, order]));
    const presses: { column: string; order: string; sort: "ascending" | "descending" }[] = [
      { column: "Price", order: "Price: Low to High", sort: "ascending" },
      { column: "Price", order: "Price: High to Low", sort: "descending" },
      { column: "Views", order: "Views: Most First", sort: "descending" },
      { column: "Views", order: "Views: Fewest First", sort: "ascending" },
      { column: "Item", order: "Title: A to Z", sort: "ascending" },
      { column: "Item", order: "Title: Z to A", sort: "descending" },
    ];
    for (const column of ["Item", "Price", "Views"]) await expect(header(column)).toHaveAttribute("aria-sort", "none");
    await expect(header("Status")).not.toHaveAttribute("aria-sort");
    for (const { column, order, sort } of presses) {
      await header(column).getByRole("button", { name: column }).click();
      await expect(header(column)).toHaveAttribute("aria-sort", sort);
      for (const other of ["Item", "Price", "Views"].filter((name) => name !== column)) {
        await expect(header(other)).toHaveAttribute("aria-sort", "none");
      }
      // The toolbar's control follows, and the cards keep the order.
      await expect(sortControl(page).locator("option:checked")).toHaveText(order);
      await expectOrder(page, "Table", firstOf(held, byName[order]), order);
    }
    await page.getByRole("button", { name: "Cards" }).click();
    await expectOrder(page, "Cards", firstOf(held, byName["Title: Z to A"]));
  });
});

test.describe("the price range", () => {
  for (const view of ["Cards", "Table"] as const) {
    test(`finds the active eBay listings over $50 in the ${view.toLowerCase()} view, keeps the count tiles and the ticks still shown`, async ({ page, request }) => {
      const activeOnEbay = await heldListings(request, "?marketplace=EBAY&status=ACTIVE");
      const over50 = activeOnEbay.filter((listing) => listing.price >= 50);
      expect(over50.length).toBeGreaterThan(FIRST);
      expect(over50.length).toBeLessThan(activeOnEbay.length);

      await showListings(page, view);
      await page.getByRole("button", { name: "Filters" }).click();
      await page.getByLabel("Marketplace").selectOption({ label: "eBay" });
      await page.getByLabel("Status").selectOption({ label: "Active" });
      await expectOrder(page, view, firstOf(activeOnEbay));
      const counts = await tiles(page);
      // One listing that the range keeps and one that it hides are ticked, the
      // dearest and the cheapest; the order changes no tick.
      const [dearest, cheapest] = ["Price: High to Low", "Price: Low to High"].map((option) =>
        [...activeOnEbay].sort(ORDERS.find((order) => order.option === option)!.compare)[0],
      );
      for (const [option, listing] of [["Price: High to Low", dearest], ["Price: Low to High", cheapest]] as const) {
        await sortControl(page).selectOption({ label: option });
        await page.getByRole("checkbox", { name: `Select ${listing.title}` }).first().check();
      }
      await sortControl(page).selectOption({ label: "Sort: Default Order" });
      await expect(bar(page)).toContainText("2 selected");

      let loads = 0;
      page.on("request", (sent) => {
        if (sent.method() === "GET" && new URL(sent.url()).pathname === "/api/listings") loads++;
      });
      await page.getByLabel("Price from").fill("50");
      await expectOrder(page, view, firstOf(over50));
      await expect(bar(page)).toContainText("1 selected");
      await expect(bar(page).getByRole("button", { name: `Select All ${over50.length}` })).toBeVisible();
      expect(await tiles(page)).toEqual(counts);

      const upTo = over50[Math.floor(over50.length / 2)].price;
      await page.getByLabel("Price to").fill(String(upTo));
      const between = over50.filter((listing) => listing.price <= upTo);
      // The dearest listing, the one tick left, is now hidden too: nothing stays ticked.
      expect(dearest.price).toBeGreaterThan(upTo);
      await expect(bar(page)).toHaveCount(0);
      await expectOrder(page, view, firstOf(between));

      await page.getByLabel("Price from").fill("");
      await page.getByLabel("Price to").fill("");
      await expectOrder(page, view, firstOf(activeOnEbay));
      expect(loads).toBe(0);
    });
  }
});
