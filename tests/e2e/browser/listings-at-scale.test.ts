import { expect, request as apiRequest, test, type Locator, type Page } from "@playwright/test";
import { startService, type RunningService } from "../support/service";

// A seller's whole stock in one store: the Listings screen draws only what is
// near the visible part of the window, in either view, and still reaches the end.

const LISTINGS = 10_000;
const BATCH = 2_000;
const PUBLISHED = 1_000;
// Well above what a 1280 x 800 window shows with the items drawn beyond each
// end (12 cards, 7 to 11 rows), far fewer than the store holds.
const SCREENFUL = 40;

let service: RunningService;
const title = (n: number) => `Scale item ${String(n).padStart(5, "0")}`;

test.beforeAll(async () => {
  test.setTimeout(180_000);
  service = await startService({ seed: "none" });
  const api = await apiRequest.newContext({ baseURL: service.origin });
  const ids: string[] = [];
  for (let start = 0; start < LISTINGS; start += BATCH) {
    const listings = Array.from({ length: BATCH }, (_, i) => ({
      title: title(start + i),
      pwid: `PWSCALE${start + i}`,
      marketplace: ["EBAY", "AMAZON", "MERCARI", "SHOPIFY"][(start + i) % 4],
      condition: "GOOD",
      price: 10 + ((start + i) % 500),
    }));
    const imported = await api.post("/api/listings/import", { data: { listings }, timeout: 60_000 });
    expect(imported.status()).toBe(201);
    ids.push(...(await imported.json()).listings.map((listing: { id: string }) => listing.id));
  }
  const published = await api.post("/api/listings/batch", { data: { action: "publish", ids: ids.slice(0, PUBLISHED) } });
  expect(published.status()).toBe(200);
  await api.dispose();
});

test.afterAll(async () => {
  await service?.stop();
});

async function tiles(page: Page): Promise<Record<string, number>> {
  const figures: Record<string, number> = {};
  for (const tile of await page.locator("[data-slot=count-tile]").all()) {
    const [label, count] = await tile.locator("p").allTextContents();
    figures[label] = Number(count);
  }
  return figures;
}

/** Scrolls the main area to its end until `last` holds `text`: the list's height grows as items are measured. */
async function scrollToEnd(page: Page, last: () => Locator, text: string) {
  await expect
    .poll(
      async () => {
        await page.locator("main").evaluate((main) => main.scrollTo(0, main.scrollHeight));
        return (await last().textContent({ timeout: 1_000 }).catch(() => null)) ?? "";
      },
      { timeout: 20_000 },
    )
    .toContain(text);
}

test("10,000 listings: the tiles count them all, each view draws a screenful and reaches the last", async ({ page }) => {
  test.setTimeout(120_000);
  const cards = page.locator("[data-slot=listing-card]");
  const rows = page.locator("tbody tr:not([aria-hidden])");

  await page.goto(`${service.origin}/listings`);
  await expect
    .poll(() => tiles(page), { timeout: 30_000 })
    .toEqual({ Total: LISTINGS, Active: PUBLISHED, Drafts: LISTINGS - PUBLISHED, Sold: 0, Ended: 0 });

  // Newest first: the last row imported leads, the first one closes the list.
  await expect(cards.first().locator("h3")).toHaveText(title(LISTINGS - 1));
  const drawnCards = await cards.count();
  expect(drawnCards).toBeGreaterThan(0);
  expect(drawnCards).toBeLessThanOrEqual(SCREENFUL);

  await scrollToEnd(page, () => cards.last().locator("h3"), title(0));
  await expect(cards.last()).toBeInViewport();
  expect(await cards.count()).toBeLessThanOrEqual(SCREENFUL);

  await page.getByRole("button", { name: "Table" }).click();
  await page.locator("main").evaluate((main) => main.scrollTo(0, 0));
  await expect(rows.first().locator("td:first-child p:first-child")).toHaveText(title(LISTINGS - 1));
  const drawnRows = await rows.count();
  expect(drawnRows).toBeGreaterThan(0);
  expect(drawnRows).toBeLessThanOrEqual(SCREENFUL);

  await scrollToEnd(page, () => rows.last().locator("td:first-child p:first-child"), title(0));
  await expect(rows.last()).toBeInViewport();
  expect(await rows.count()).toBeLessThanOrEqual(SCREENFUL);
  // The tiles never depended on what is drawn.
  expect((await tiles(page)).Total).toBe(LISTINGS);
});
