import type { Locator, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { settled } from "../support/settled";

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const bar = (page: Page) => page.getByRole("region", { name: "Selected listings" });

async function showListings(page: Page, view: "Cards" | "Table" = "Cards") {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  if (view === "Table") await page.getByRole("button", { name: "Table" }).click();
  await expect(cards(page).or(page.locator("tbody tr")).first()).toBeVisible();
}

async function boxes(items: Locator) {
  return Promise.all((await items.all()).map((item) => item.boundingBox()));
}

test.describe("the bulk action bar", () => {
  test("appears on the first tick without moving any card", async ({ page }) => {
    await showListings(page);
    const first = cards(page).first();
    await first.hover();
    await settled(page);
    const before = (await boxes(cards(page))).slice(1);
    expect(before.length).toBeGreaterThan(3);

    await first.getByRole("checkbox").check();
    await expect(bar(page)).toBeVisible();
    await settled(page);
    // The ticked card itself leans towards the pointer; the others must not have moved at all.
    expect((await boxes(cards(page))).slice(1)).toEqual(before);
  });

  test("stands at the bottom of the view over the list, and the list's end clears it", async ({ page }) => {
    await showListings(page, "Table");
    await page.getByRole("checkbox", { name: "Select all visible listings" }).check();
    await expect(bar(page)).toBeVisible();
    await settled(page);
    const view = page.viewportSize()!;
    const shown = (await bar(page).boundingBox())!;
    expect(view.height - (shown.y + shown.height)).toBeGreaterThanOrEqual(16);
    expect(view.height - (shown.y + shown.height)).toBeLessThanOrEqual(24);

    await page.locator("main").evaluate((main) => main.scrollTo(0, main.scrollHeight));
    const last = page.locator("tbody tr:not([aria-hidden])").last();
    await expect(last).toBeVisible();
    await settled(page);
    const atEnd = (await bar(page).boundingBox())!;
    expect((await last.boundingBox())!.y + (await last.boundingBox())!.height).toBeLessThanOrEqual(atEnd.y);
  });
});
