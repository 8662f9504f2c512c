import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { openMenuProblems } from "../support/openMenu";
import { repoRoot } from "../support/paths";

// The listing menu near the bottom of a 1280 x 800 window: every entry
// within reach, for the last row of cards and of the table.

type Listing = { id: string; pwid: string; title: string };

let serial = 0;

/** Ten active listings (so their menus are the longest), found together by one search word. */
async function createTen(request: APIRequestContext): Promise<{ word: string; made: Listing[] }> {
  serial += 1;
  const word = `Lastrow${process.pid}n${serial}`;
  const made: Listing[] = [];
  for (let i = 0; i < 10; i++) {
    const created = await request.post("/api/listings", {
      data: { title: `${word} Desk Fan ${i}`, pwid: `PWIDM${process.pid}n${serial}i${i}`, marketplace: "EBAY", condition: "GOOD", price: 40 + i },
    });
    expect(created.status()).toBe(201);
    const listing: Listing = await created.json();
    const published = await request.post(`/api/listings/${listing.id}/publish`, { headers: { "Content-Type": "application/json" } });
    expect(published.ok()).toBe(true);
    made.push(listing);
  }
  return { word, made };
}

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const rows = (page: Page) => page.locator("tbody tr:not([aria-hidden])");
const menu = (page: Page) => page.getByRole("menu");

async function showTen(page: Page, word: string) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("textbox", { name: "Search listings" }).fill(word);
}

const scrollToEnd = (page: Page) =>
  page.evaluate(() => {
    const main = document.querySelector("main")!;
    main.scrollTop = main.scrollHeight;
  });

const menuProblems = (page: Page) => page.evaluate<string[]>(openMenuProblems);

/** Deletes through the open menu, answering the confirmation with OK. */
async function deleteThroughMenu(page: Page) {
  page.once("dialog", (dialog) => {
    expect(dialog.message()).toBe("Are you sure you want to delete this listing?");
    void dialog.accept();
  });
  await menu(page).getByRole("menuitem", { name: "Delete" }).click();
}

test.describe("the listing menu at the bottom of the window", () => {
  test("a card alone in the last row opens a menu that is wholly in reach, and follows its button", async ({ page, request }) => {
    const { word, made } = await createTen(request);
    await showTen(page, word);
    await expect(cards(page)).toHaveCount(10);
    await scrollToEnd(page);
    const last = cards(page).last();
    const title = (await last.locator("h3").textContent())!;
    await last.getByRole("button", { name: "Listing actions" }).click();
    await expect(menu(page).getByRole("menuitem")).toHaveText([
      "View Details",
      "Edit Listing",
      "End Listing",
      "Change Price",
      "List on Other Marketplaces",
      "Mark as Sold",
      "Delete",
    ]);
    await expect.poll(() => menuProblems(page)).toEqual([]);

    // Scrolled back a little, the menu keeps to its button and inside the window.
    await page.evaluate(() => (document.querySelector("main")!.scrollTop -= 20));
    await expect.poll(() => menuProblems(page)).toEqual([]);
    await scrollToEnd(page);
    await expect.poll(() => menuProblems(page)).toEqual([]);

    await deleteThroughMenu(page);
    await expect(cards(page)).toHaveCount(9);
    await expect(cards(page).locator("h3", { hasText: title })).toHaveCount(0);
    const deleted = made.find((listing) => listing.title === title)!;
    expect((await request.get(`/api/listings/${deleted.id}`)).status()).toBe(404);
  });

  test("the table's bottom row opens a menu that is wholly in reach", async ({ page, request }) => {
    const { word, made } = await createTen(request);
    await showTen(page, word);
    await page.getByRole("button", { name: "Table" }).click();
    await expect(rows(page).first()).toBeVisible();
    // Only the rows near the view are drawn: the tenth appears at the end.
    await scrollToEnd(page);
    const last = page.locator("tbody tr[data-index='9']");
    const title = (await last.locator("td:first-child p:first-child").textContent())!;
    await last.getByRole("button", { name: "Listing actions" }).click();
    await expect(menu(page).getByRole("menuitem")).toHaveCount(7);
    await expect.poll(() => menuProblems(page)).toEqual([]);

    await deleteThroughMenu(page);
    await expect(rows(page).filter({ hasText: title })).toHaveCount(0);
    await expect(page.locator("tbody tr[data-index='9']")).toHaveCount(0);
    const deleted = made.find((listing) => listing.title === title)!;
    expect((await request.get(`/api/listings/${deleted.id}`)).status()).toBe(404);
  });
});

// The picture for docs/screenshots/, written only by `npm run screenshots` (screenshots.config.ts).
test.describe("listing menu screenshot", { tag: "@screenshots" }, () => {
  test("the menu of a last-row card", async ({ page, request }) => {
    const { word } = await createTen(request);
    await showTen(page, word);
    await expect(cards(page)).toHaveCount(10);
    await scrollToEnd(page);
    await cards(page).last().getByRole("button", { name: "Listing actions" }).click();
    await expect.poll(() => menuProblems(page)).toEqual([]);
    await page.mouse.move(1279, 799);
    await settled(page);
    await page.screenshot({ path: `${repoRoot}/docs/screenshots/listings-menu-last-row-1280.png` });
  });
});
