import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { patternImage } from "../support/images";

// A photo uploaded to the service and named by a listing shows on the
// listing's card and in its details, as the service serves it to the page;
// it is still there after a reload and on the listing's cross-listed copy.

type Listing = { id: string; pwid: string; title: string; photoUrls?: string[] };

async function uploadPhoto(request: APIRequestContext, origin: string, seed: number): Promise<string> {
  const answer = await request.post("/api/photos", {
    data: patternImage(640, 480, seed),
    headers: { "Content-Type": "image/png", Origin: origin },
  });
  expect(answer.status(), await answer.text()).toBe(201);
  const { url } = (await answer.json()) as { url: string };
  expect(url).toMatch(/^\/photos\/[0-9a-f]{64}$/);
  return url;
}

async function createListing(request: APIRequestContext, tag: string, photoUrls: string[]): Promise<Listing> {
  const answer = await request.post("/api/listings", {
    data: { title: `Photo ${tag} Camera`, pwid: `PWIDP${tag}`, marketplace: "EBAY", condition: "GOOD", price: 80, photoUrls },
  });
  expect(answer.status(), await answer.text()).toBe(201);
  const listing = (await answer.json()) as Listing;
  const published = await request.post(`/api/listings/${listing.id}/publish`, { headers: { "Content-Type": "application/json" } });
  expect(published.ok(), await published.text()).toBe(true);
  return listing;
}

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const onMarketplace = (page: Page, label: string) =>
  cards(page).filter({ has: page.locator("[data-slot=marketplace-badge]", { hasText: label }) });

async function showOnly(page: Page, text: string) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("textbox", { name: "Search listings" }).fill(text);
}

/** The card's photo, loaded from the service as its thumbnail. */
async function expectLoadedThumbnail(card: Locator, listing: Listing, path: string) {
  const image = card.getByRole("img", { name: listing.title });
  await expect(image).toHaveAttribute("src", `/api${path}?size=thumb`);
  await expect.poll(() => image.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth)).toBe(400);
  await expect(card.locator("[data-slot=picture-placeholder]")).toHaveCount(0);
}

test("a stored photo shows on the card and in the details, after a reload and on a cross-listed copy", async ({ page, request, service }) => {
  const tag = `${process.pid}`;
  const [main, second] = [await uploadPhoto(request, service.origin, 1), await uploadPhoto(request, service.origin, 2)];
  const listing = await createListing(request, tag, [main, second]);

  await showOnly(page, listing.pwid);
  await expect(cards(page)).toHaveCount(1);
  await expectLoadedThumbnail(cards(page).first(), listing, main);

  await page.reload();
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("textbox", { name: "Search listings" }).fill(listing.pwid);
  await expectLoadedThumbnail(cards(page).first(), listing, main);

  await page.goto(`/listings/${encodeURIComponent(listing.id)}`);
  const large = page.getByRole("button", { name: "Show full size" }).getByRole("img", { name: listing.title });
  await expect(large).toHaveAttribute("src", `/api${main}`);
  await expect.poll(() => large.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth)).toBe(640);
  await page.getByRole("button", { name: "Photo 2" }).click();
  await expect(large).toHaveAttribute("src", `/api${second}`);

  await page.getByRole("button", { name: "Show full size" }).click();
  const dialog = page.getByRole("dialog", { name: "Photo 2 of 2" });
  const original = dialog.getByRole("img", { name: listing.title });
  await expect(original).toHaveAttribute("src", `/api${second}?size=original`);
  await expect.poll(() => original.evaluate((element: HTMLImageElement) => element.complete && element.naturalWidth)).toBe(640);
  await page.keyboard.press("ArrowRight");
  await expect(page.getByRole("dialog", { name: "Photo 1 of 2" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("dialog")).toHaveCount(0);

  await page.reload();
  await expect(page.getByRole("button", { name: "Show full size" }).getByRole("img", { name: listing.title })).toHaveAttribute(
    "src",
    `/api${main}`,
  );

  await showOnly(page, listing.pwid);
  await onMarketplace(page, "eBay").getByRole("button", { name: "Listing actions" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: "List on Other Marketplaces" }).click();
  const crossList = page.getByRole("dialog", { name: "List on Other Marketplaces" });
  await crossList.getByRole("checkbox", { name: "Mercari", exact: true }).check();
  await crossList.getByRole("button", { name: "Create Drafts" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await expect(cards(page)).toHaveCount(2);
  await expectLoadedThumbnail(onMarketplace(page, "Mercari"), listing, main);
});
