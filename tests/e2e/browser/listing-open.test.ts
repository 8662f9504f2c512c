import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

type Listing = { id: string; title: string };

let serial = 0;
const nextTag = () => `O${process.pid}x${++serial}`;

async function createListing(request: APIRequestContext, title: string): Promise<Listing> {
  const response = await request.post("/api/listings", {
    data: { title, pwid: `PWID${nextTag()}`, marketplace: "EBAY", condition: "GOOD", price: 64 },
  });
  expect(response.status()).toBe(201);
  return response.json();
}

/**
 * A person's click at the centre of `target`: the text of a card is not a
 * control itself (the click goes through it to the card), so a locator's
 * click, which wants the text to take it, would not do.
 */
async function clickAt(page: Page, target: Locator, options: { button?: "left" | "middle"; ctrl?: boolean } = {}) {
  const box = (await target.boundingBox())!;
  const ctrl = process.platform === "darwin" ? "Meta" : "Control";
  if (options.ctrl) await page.keyboard.down(ctrl);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: options.button ?? "left" });
  if (options.ctrl) await page.keyboard.up(ctrl);
}

async function showOnly(page: Page, text: string, view: "Cards" | "Table") {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  if (view === "Table") await page.getByRole("button", { name: "Table" }).click();
  await page.getByRole("textbox", { name: "Search listings" }).fill(text);
}

const VIEWS: { view: "Cards" | "Table"; item: (page: Page, title: string) => Locator }[] = [
  { view: "Cards", item: (page, title) => page.locator("[data-slot=listing-card]", { hasText: title }) },
  { view: "Table", item: (page, title) => page.locator("tbody tr", { hasText: title }) },
];

test.describe("a click on a listing", () => {
  for (const { view, item } of VIEWS) {
    test(`on its body in the ${view.toLowerCase()} view opens its details, and Back returns to the search`, async ({ page, request }) => {
      const tag = nextTag();
      const listing = await createListing(request, `${tag} Opened turntable`);
      await showOnly(page, tag, view);
      // The price stands on a layer of the card that lifts towards the pointer, and away from the title.
      await clickAt(page, item(page, listing.title).getByText("$64.00"));
      await expect(page).toHaveURL(new RegExp(`/listings/${listing.id}$`));
      await expect(page.getByRole("heading", { level: 1, name: listing.title })).toBeVisible();
      await page.goBack();
      await expect(page.getByRole("textbox", { name: "Search listings" })).toHaveValue(tag);
      await expect(item(page, listing.title)).toBeVisible();
    });

    test(`with Ctrl or the middle button in the ${view.toLowerCase()} view opens the details in a new tab`, async ({ page, context, request }) => {
      const tag = nextTag();
      const listing = await createListing(request, `${tag} New-tab radio`);
      await showOnly(page, tag, view);
      for (const click of [{ ctrl: true }, { button: "middle" as const }]) {
        const opened = context.waitForEvent("page");
        await clickAt(page, item(page, listing.title).getByText(listing.title), click);
        const tab = await opened;
        await expect(tab).toHaveURL(new RegExp(`/listings/${listing.id}$`));
        await tab.close();
        await expect(page).toHaveURL(/\/listings$/);
      }
    });
  }

  test("on a card's box or menu does not open its details", async ({ page, request }) => {
    const tag = nextTag();
    const listing = await createListing(request, `${tag} Ticked camera`);
    await showOnly(page, tag, "Cards");
    const card = VIEWS[0].item(page, listing.title);
    await card.getByRole("checkbox", { name: `Select ${listing.title}` }).check();
    await card.getByRole("button", { name: "Listing actions" }).click();
    await expect(page.getByRole("menu")).toBeVisible();
    await expect(page).toHaveURL(/\/listings$/);
  });
});
