import { deflateSync } from "node:zlib";
import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

// A photo uploaded to the service and named by a listing shows on the
// listing's card and in its details, as the service serves it to the page;
// it is still there after a reload and on the listing's cross-listed copy.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** An RGB PNG of `width` x `height` whose colours depend on `seed`, so that each test's photo is a photo of its own. */
function pngImage(width: number, height: number, seed: number): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows: number[] = [];
  for (let y = 0; y < height; y++) {
    rows.push(0);
    for (let x = 0; x < width; x++) rows.push((x * 7 + seed) & 0xff, (y * 5 + seed * 3) & 0xff, (x ^ y ^ seed) & 0xff);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.from(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

type Listing = { id: string; pwid: string; title: string; photoUrls?: string[] };

async function uploadPhoto(request: APIRequestContext, origin: string, seed: number): Promise<string> {
  const answer = await request.post("/api/photos", {
    data: pngImage(640, 480, seed),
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
