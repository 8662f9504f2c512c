import type { APIRequestContext, Locator, Page } from "@playwright/test";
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

type Status = "DRAFT" | "ACTIVE" | "ENDED";
type Listing = { id: string; title: string; price: number; status: string };

let serial = 0;
const nextTag = () => `B${process.pid}x${++serial}`;

async function createListing(request: APIRequestContext, title: string, status: Status): Promise<Listing> {
  const response = await request.post("/api/listings", {
    data: { title, pwid: `PWID${nextTag()}`, marketplace: "EBAY", condition: "GOOD", price: 100 },
  });
  expect(response.status()).toBe(201);
  let listing: Listing = await response.json();
  for (const step of status === "DRAFT" ? [] : status === "ACTIVE" ? ["publish"] : ["publish", "end"]) {
    const answer = await request.post(`/api/listings/${listing.id}/${step}`, { headers: { "Content-Type": "application/json" } });
    expect(answer.ok(), await answer.text()).toBe(true);
    listing = await answer.json();
  }
  return listing;
}

/** Two clicks at one spot, 150 ms apart: a person's double click, landing on whatever stands there by the second. */
async function doubleClickAtPace(page: Page, target: Locator) {
  const box = (await target.boundingBox())!;
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.click(x, y);
  await page.waitForTimeout(150);
  await page.mouse.click(x, y);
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

type DoubleClickCase = {
  action: string;
  /** The listings ticked, by status; a mix, so that the answer changes the bar's buttons. */
  ticked: Status[];
  /** Where the double click lands. */
  press: (page: Page) => Promise<Locator>;
  done: RegExp;
  /** Each ticked listing as the service holds it afterwards (null: deleted). */
  after: (before: Listing) => Partial<Listing> | null;
};

const barButton = (page: Page, name: string) => bar(page).getByRole("button", { name, exact: true });

const DOUBLE_CLICKS: DoubleClickCase[] = [
  {
    action: "Publish",
    ticked: ["DRAFT", "ACTIVE"],
    press: async (page) => barButton(page, "Publish"),
    done: /^Published 1 listing; 1 listing refused/,
    after: () => ({ status: "ACTIVE" }),
  },
  {
    action: "End",
    ticked: ["ACTIVE", "ACTIVE", "ENDED"],
    press: async (page) => barButton(page, "End"),
    done: /^Ended 2 listings; 1 listing refused/,
    after: () => ({ status: "ENDED" }),
  },
  {
    action: "Relist",
    ticked: ["ENDED", "ACTIVE"],
    press: async (page) => barButton(page, "Relist"),
    done: /^Relisted 1 listing; 1 listing refused/,
    after: (before) => ({ status: before.status === "ENDED" ? "RELISTED" : "ACTIVE" }),
  },
  {
    action: "Change Price",
    ticked: ["ACTIVE", "DRAFT"],
    press: async (page) => {
      await barButton(page, "Change Price").click();
      const dialog = page.getByRole("dialog", { name: "Change Price" });
      await dialog.getByLabel("Change in percent (e.g. -10)").fill("-10");
      return dialog.getByRole("button", { name: "Change Price" });
    },
    done: /^Repriced 2 listings$/,
    after: () => ({ price: 90 }),
  },
  {
    action: "Delete",
    ticked: ["ACTIVE", "DRAFT"],
    press: async (page) => {
      await barButton(page, "Delete").click();
      return page.getByRole("dialog", { name: "Delete Listings" }).getByRole("button", { name: "Delete 2 listings" });
    },
    done: /^Deleted 2 listings$/,
    after: () => null,
  },
];

test.describe("a double click at a person's pace on the bulk action bar", () => {
  for (const { action, ticked, press, done, after } of DOUBLE_CLICKS) {
    test(`on ${action} runs it once`, async ({ page, request }) => {
      const tag = nextTag();
      const listings: Listing[] = [];
      for (const [index, status] of ticked.entries()) listings.push(await createListing(request, `${tag} Item ${index}`, status));
      const batches: string[] = [];
      page.on("request", (sent) => {
        if (sent.method() === "POST" && new URL(sent.url()).pathname === "/api/listings/batch") batches.push(sent.postData() ?? "");
      });
      await showListings(page, "Table");
      await page.getByRole("textbox", { name: "Search listings" }).fill(tag);
      await expect(page.locator("tbody tr:not([aria-hidden])")).toHaveCount(ticked.length);
      await page.getByRole("checkbox", { name: "Select all visible listings" }).check();
      await expect(bar(page)).toContainText(`${ticked.length} selected`);

      await doubleClickAtPace(page, await press(page));
      await expect(page.locator("[data-slot=notice-stack] [role=status]").filter({ hasText: done })).toBeVisible();
      // Past the moment in which the bar takes no click, nothing more has been sent.
      await expect(bar(page).or(page.locator("[data-slot=listing-grid]")).locator("[aria-disabled=true]")).toHaveCount(0);
      await expect(page.getByRole("dialog")).toHaveCount(0);
      expect(batches).toHaveLength(1);
      for (const listing of listings) {
        const stored = await request.get(`/api/listings/${listing.id}`);
        const expected = after(listing);
        if (expected === null) expect(stored.status()).toBe(404);
        else expect(await stored.json()).toMatchObject(expected);
      }
    });
  }
});
