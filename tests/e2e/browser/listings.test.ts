import type { APIRequestContext, Page } from "@playwright/test";
import { expect, goOffline, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

type Listing = { id: string; pwid: string; title: string; price: number; status: string };

let serial = 0;

/**
 * A listing of this test's own, so that tests sharing the worker's store
 * never meet: its PWID and title carry the process and a serial number.
 */
async function createListing(
  request: APIRequestContext,
  options: { word?: string; price?: number; active?: boolean; externalUrl?: string; marketplace?: string } = {},
): Promise<Listing> {
  serial += 1;
  const tag = `${process.pid}x${serial}`;
  const response = await request.post("/api/listings", {
    data: {
      title: `${options.word ?? "Checked"} ${tag} Camera Lens`,
      pwid: `PWIDT${tag}`,
      marketplace: options.marketplace ?? "EBAY",
      condition: "GOOD",
      price: options.price ?? 249,
      ...(options.externalUrl ? { externalUrl: options.externalUrl } : {}),
    },
  });
  expect(response.status()).toBe(201);
  let listing: Listing = await response.json();
  if (options.active) {
    const published = await request.post(`/api/listings/${listing.id}/publish`, {
      headers: { "Content-Type": "application/json" },
    });
    expect(published.ok()).toBe(true);
    listing = await published.json();
  }
  return listing;
}

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const cardTitles = (page: Page) => cards(page).locator("h3");
const search = (page: Page) => page.getByRole("textbox", { name: "Search listings" });
const menuButton = (page: Page) => page.getByRole("button", { name: "Listing actions" });
const menu = (page: Page) => page.getByRole("menu");

async function tiles(page: Page): Promise<Record<string, number>> {
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  const figures: Record<string, number> = {};
  for (const tile of await page.locator("[data-slot=count-tile]").all()) {
    const [label, count] = await tile.locator("p").allTextContents();
    figures[label] = Number(count);
  }
  return figures;
}

/** Opens the screen and narrows it to one listing by its PWID. */
async function showOnly(page: Page, listing: Listing) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await search(page).fill(listing.pwid);
  await expect(cardTitles(page)).toHaveText([listing.title]);
}

/** The paths of the listing loads the page sends. */
function listingLoads(page: Page): string[] {
  const loads: string[] = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (request.method() === "GET" && url.pathname === "/api/listings") loads.push(url.pathname + url.search);
  });
  return loads;
}

test.describe("listings against the service", () => {
  test("the filters reload only when a value really changes", async ({ page }) => {
    const loads = listingLoads(page);
    await page.goto("/listings");
    await expect.poll(() => loads).toEqual(["/api/listings"]);

    await page.getByRole("button", { name: "Filters", exact: true }).click();
    await page.getByRole("combobox", { name: "Marketplace" }).selectOption({ label: "eBay" });
    await expect.poll(() => loads).toEqual(["/api/listings", "/api/listings?marketplace=EBAY"]);
    await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
    const badges = cards(page).locator("[data-slot=marketplace-badge]");
    await expect(badges.first()).toBeVisible();
    expect(new Set(await badges.allTextContents())).toEqual(new Set(["eBay"]));

    await page.getByRole("button", { name: "Clear Filters" }).click();
    await expect.poll(() => loads.length).toBe(3);
    await page.getByRole("button", { name: "Clear Filters" }).click();
    // Refresh is the next load: had the second Clear Filters reloaded, its load would come first.
    await page.getByRole("button", { name: "Refresh" }).click();
    await expect.poll(() => loads).toEqual([
      "/api/listings",
      "/api/listings?marketplace=EBAY",
      "/api/listings",
      "/api/listings",
    ]);
    // The panel closed keeps the filters; the button shows it is closed.
    await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Sold" });
    await page.getByRole("button", { name: "Filters", exact: true }).click();
    await expect(page.getByRole("combobox", { name: "Status" })).toHaveCount(0);
    await page.getByRole("button", { name: "Refresh" }).click();
    await expect.poll(() => loads.at(-1)).toBe("/api/listings?status=SOLD");
  });

  test("cards and table show the same listings for the same search", async ({ page, request }) => {
    const word = `Quokka${process.pid}`;
    const made = [
      await createListing(request, { word }),
      await createListing(request, { word, active: true }),
      await createListing(request, { word, price: 12.5 }),
    ];
    const loads = listingLoads(page);
    await page.goto("/listings");
    await search(page).fill(word.toUpperCase());
    await expect(cardTitles(page)).toHaveCount(3);
    const titles = await cardTitles(page).allTextContents();
    expect(new Set(titles)).toEqual(new Set(made.map((listing) => listing.title)));

    await page.getByRole("button", { name: "Table" }).click();
    const rows = page.locator("tbody tr:not([aria-hidden])");
    await expect(rows).toHaveCount(3);
    expect(await rows.locator("td:first-child p:first-child").allTextContents()).toEqual(titles);
    await expect(search(page)).toHaveValue(word.toUpperCase());

    await page.getByRole("button", { name: "Cards" }).click();
    await expect(cardTitles(page)).toHaveText(titles);
    expect(loads).toHaveLength(1);
  });

  test("delete asks first: Cancel sends nothing, OK removes the listing", async ({ page, request }) => {
    const listing = await createListing(request);
    await showOnly(page, listing);
    const total = (await tiles(page)).Total;
    const deletes: string[] = [];
    page.on("request", (r) => r.method() === "DELETE" && deletes.push(new URL(r.url()).pathname));

    page.once("dialog", (dialog) => {
      expect(dialog.type()).toBe("confirm");
      expect(dialog.message()).toBe("Are you sure you want to delete this listing?");
      void dialog.dismiss();
    });
    await menuButton(page).click();
    await menu(page).getByRole("menuitem", { name: "Delete" }).click();
    await expect(menu(page)).toHaveCount(0);
    await expect(cardTitles(page)).toHaveText([listing.title]);

    page.once("dialog", (dialog) => void dialog.accept());
    await menuButton(page).click();
    await menu(page).getByRole("menuitem", { name: "Delete" }).click();
    await expect(page.getByText("No listings found")).toBeVisible();
    expect((await tiles(page)).Total).toBe(total - 1);
    expect(deletes).toEqual([`/api/listings/${listing.id}`]);
    expect((await request.get(`/api/listings/${listing.id}`)).status()).toBe(404);
  });

  test("mark as sold moves the counts and takes the service's record", async ({ page, request }) => {
    const listing = await createListing(request, { active: true, price: 249 });
    await showOnly(page, listing);
    const before = await tiles(page);

    page.once("dialog", (dialog) => {
      expect(dialog.type()).toBe("prompt");
      expect(dialog.message()).toBe("Enter sold price:");
      expect(dialog.defaultValue()).toBe("249");
      void dialog.accept("230abc");
    });
    await menuButton(page).click();
    await menu(page).getByRole("menuitem", { name: "Mark as Sold" }).click();

    await expect(cards(page).locator("[data-slot=status-badge]")).toHaveText("Sold");
    const after = await tiles(page);
    expect(after).toEqual({ ...before, Active: before.Active - 1, Sold: before.Sold + 1 });
    expect((await (await request.get(`/api/listings/${listing.id}`)).json()).soldPrice).toBe(230);

    await menuButton(page).click();
    await expect(menu(page).getByRole("menuitem")).toHaveText(["View Details", "Edit Listing", "Delete"]);
  });

  test("a sold price that is not a number is refused without a request", async ({ page, request }) => {
    const listing = await createListing(request, { active: true });
    await showOnly(page, listing);
    const posts: string[] = [];
    page.on("request", (r) => r.method() === "POST" && posts.push(r.url()));
    const messages: string[] = [];
    page.on("dialog", (dialog) => {
      messages.push(dialog.type());
      void (dialog.type() === "prompt" ? dialog.accept("abc") : dialog.accept());
    });
    await menuButton(page).click();
    await menu(page).getByRole("menuitem", { name: "Mark as Sold" }).click();
    await expect.poll(() => messages).toEqual(["prompt", "alert"]);
    expect(posts).toEqual([]);
    await expect(cards(page).locator("[data-slot=status-badge]")).toHaveText("Active");
  });

  test("View on opens the marketplace page in a new tab without opener", async ({ page, request, service }) => {
    const listing = await createListing(request, { externalUrl: `${service.origin}/marketplace-page` });
    await showOnly(page, listing);
    await menuButton(page).click();
    const opened = page.context().waitForEvent("page");
    await menu(page).getByRole("menuitem", { name: "View on eBay" }).click();
    const tab = await opened;
    await tab.waitForLoadState();
    expect(tab.url()).toBe(`${service.origin}/marketplace-page`);
    expect(await tab.evaluate(() => window.opener)).toBeNull();
    expect(await tab.evaluate(() => document.referrer)).toBe("");
    await expect(menu(page)).toHaveCount(0);
  });

  test("the new-listing dialog starts afresh on every opening and sends nothing until its checks pass", async ({ page }) => {
    const posts: string[] = [];
    page.on("request", (r) => r.method() === "POST" && posts.push(r.url()));
    await page.goto("/listings");
    await page.getByRole("button", { name: "New Listing" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Listing" });
    await dialog.getByLabel("Title").fill("Brass desk lamp");
    await dialog.getByLabel("Marketplace").selectOption("SHOPIFY");
    await dialog.getByRole("button", { name: "Create Listing" }).click();
    await expect(dialog.getByLabel("Title")).toHaveValue("Brass desk lamp");
    expect(posts).toEqual([]);

    await dialog.getByRole("button", { name: "Cancel" }).click();
    await expect(dialog).toHaveCount(0);
    await page.getByRole("button", { name: "New Listing" }).click();
    await expect(dialog.getByLabel("Title")).toHaveValue("");
    await expect(dialog.getByLabel("Marketplace")).toHaveValue("EBAY");
    await expect(dialog.getByLabel("Condition")).toHaveValue("NEW");
  });
});

test.describe("listings with the service unreachable (simulated)", () => {
  test("show the four samples, their counts and the notice", async ({ page }) => {
    await goOffline(page);
    await page.goto("/listings");
    await expect(cardTitles(page)).toHaveCount(4);
    expect(await tiles(page)).toEqual({ Total: 4, Active: 2, Drafts: 1, Sold: 1, Ended: 0 });
    await expect(page.getByText("Service unavailable: showing sample data")).toBeVisible();
    await expect(cards(page).nth(2)).toContainText("$299.99");
    await expect(cards(page).nth(2).locator(".line-through")).toHaveText("$349.99");

    await search(page).fill("xyz");
    await expect(page.getByText("No listings found")).toBeVisible();
    expect(await tiles(page)).toEqual({ Total: 4, Active: 2, Drafts: 1, Sold: 1, Ended: 0 });
  });
});

// Pictures for docs/screenshots/, written only by `npm run screenshots` (screenshots.config.ts).
test.describe("listings screenshots", { tag: "@screenshots" }, () => {
  for (const width of [1280, 700]) {
    test(`at ${width} px`, async ({ page }) => {
      const shot = (name: string) => page.screenshot({ path: `${repoRoot}/docs/screenshots/listings-${name}-${width}.png` });
      // On a narrow window the list starts below the fold: bring the tiles' last row to the top.
      const showBody = () =>
        page.evaluate(() => {
          const main = document.querySelector("main")!;
          const tiles = [...document.querySelectorAll("[data-slot=count-tile]")];
          const top = tiles.at(-1)!.getBoundingClientRect().top - main.getBoundingClientRect().top + main.scrollTop;
          main.scrollTop = window.innerWidth < 768 ? top - 56 : 0;
        });
      await page.setViewportSize({ width, height: 800 });
      await page.goto("/listings");
      await expect(cardTitles(page).first()).toBeVisible();
      // Let the sidebar settle and keep the pointer off the cards.
      await page.mouse.move(width - 1, 799);
      await showBody();
      await settled(page);
      await shot("cards");

      const active = cards(page).filter({ has: page.locator("[data-slot=status-badge]", { hasText: "Active" }) });
      await active.first().getByRole("button", { name: "Listing actions" }).click();
      await page.mouse.move(width - 1, 799);
      await settled(page);
      await shot("menu");
      await active.first().getByRole("button", { name: "Listing actions" }).click();

      await page.getByRole("button", { name: "Table" }).click();
      await showBody();
      await settled(page);
      await shot("table");

      await page.evaluate(() => (document.querySelector("main")!.scrollTop = 0));
      await page.getByRole("button", { name: "Filters", exact: true }).click();
      await page.getByRole("combobox", { name: "Marketplace" }).selectOption("EBAY");
      await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
      await page.mouse.move(width - 1, 799);
      await settled(page);
      await shot("filters");
      await page.getByRole("button", { name: "Clear Filters" }).click();
      await page.getByRole("button", { name: "Filters", exact: true }).click();

      await page.getByRole("button", { name: "New Listing" }).click();
      await settled(page);
      await shot("dialog");
    });
  }

  test("offline", async ({ page }) => {
    await goOffline(page);
    await page.goto("/listings");
    await expect(cardTitles(page)).toHaveCount(4);
    await page.mouse.move(1279, 799);
    await settled(page);
    await page.screenshot({ path: `${repoRoot}/docs/screenshots/listings-offline-1280.png` });
  });
});
