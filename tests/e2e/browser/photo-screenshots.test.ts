import { deflateSync } from "node:zlib";
import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

// Pictures for docs/screenshots of the screens with photos: the listing
// dialogs holding photos, the card grid showing them and the details
// gallery with its full-size view, at 1280 and 900 px.

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes: Buffer) => {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const chunk = (type: string, data: Buffer) => {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
};

/** A studio shot of sorts: a shaded object of `colour` on a soft, lit backdrop. */
function productPhoto(colour: [number, number, number], shape: "round" | "box", width = 800, height = 600): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (1 + width * 3));
  let at = 0;
  for (let y = 0; y < height; y++) {
    rows[at++] = 0;
    for (let x = 0; x < width; x++) {
      const dx = (x - width / 2) / (height * 0.3);
      const dy = (y - height * 0.52) / (height * 0.3);
      const inside = shape === "round" ? dx * dx + dy * dy < 1 : Math.abs(dx) < 1.1 && Math.abs(dy) < 0.8;
      const shadow = Math.max(0, 1 - Math.hypot(dx, (y - height * 0.85) / (height * 0.06)) / 1.4);
      const backdrop = 236 - (y / height) * 30 - shadow * 40;
      const light = inside ? 1.15 - 0.45 * Math.min(1, Math.hypot(dx + 0.35, dy + 0.35) / 1.3) : 0;
      for (const c of colour) rows[at++] = inside ? Math.max(0, Math.min(255, c * light)) : backdrop;
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const PRODUCTS: { title: string; price: number; colour: [number, number, number]; shape: "round" | "box" }[] = [
  { title: "Vintage Film Camera, Boxed", price: 89, colour: [60, 60, 66], shape: "box" },
  { title: "Ceramic Table Lamp, Teal", price: 42.5, colour: [30, 140, 140], shape: "round" },
  { title: "Wireless Headphones, Black", price: 119, colour: [40, 40, 48], shape: "round" },
  { title: "Leather Weekender Bag", price: 150, colour: [150, 90, 45], shape: "box" },
  { title: "Stand Mixer, Red", price: 210, colour: [190, 30, 35], shape: "round" },
  { title: "Mechanical Keyboard", price: 64, colour: [220, 200, 120], shape: "box" },
];

async function upload(request: APIRequestContext, origin: string, photo: Buffer): Promise<string> {
  const answer = await request.post("/api/photos", { data: photo, headers: { "Content-Type": "image/png", Origin: origin } });
  expect(answer.ok(), await answer.text()).toBe(true);
  return ((await answer.json()) as { url: string }).url;
}

const loadedImages = (page: Page) =>
  page.waitForFunction(() => [...document.images].every((image) => image.complete && (image.naturalWidth > 0 || !image.src)));

test.describe("photo screenshots", { tag: "@screenshots" }, () => {
  for (const width of [1280, 900]) {
    test(`photos at ${width}`, async ({ page, request, baseURL }) => {
      await page.setViewportSize({ width, height: 800 });
      const shot = async (what: string) => {
        await page.mouse.move(width - 4, 796);
        await loadedImages(page);
        await settled(page);
        await page.screenshot({ path: `${repoRoot}/docs/screenshots/photos-${what}-${width}.png` });
      };
      const word = `Studio${width}n${process.pid}`;
      const made: { id: string; pwid: string }[] = [];
      for (const [i, product] of PRODUCTS.entries()) {
        const urls = [
          await upload(request, baseURL!, productPhoto(product.colour, product.shape)),
          await upload(request, baseURL!, productPhoto(product.colour.map((c) => c * 0.7) as [number, number, number], product.shape === "box" ? "round" : "box")),
        ];
        const created = await request.post("/api/listings", {
          data: { title: `${product.title} ${word}`, pwid: `PW${word}${i}`, marketplace: i % 2 ? "MERCARI" : "EBAY", condition: "LIKE_NEW", price: product.price, photoUrls: urls },
        });
        expect(created.status()).toBe(201);
        const listing = await created.json();
        await request.post(`/api/listings/${listing.id}/publish`, { headers: { "Content-Type": "application/json" } });
        made.push(listing);
      }

      await page.goto("/listings");
      await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
      await page.getByRole("textbox", { name: "Search listings" }).fill(word);
      await expect(page.locator("[data-slot=listing-card]")).toHaveCount(PRODUCTS.length);
      await shot("cards");

      await page.getByRole("button", { name: "New Listing" }).click();
      const create = page.getByRole("dialog", { name: "Create New Listing" });
      await create.getByLabel("Title").fill("Brass Desk Clock");
      await create.getByLabel("Price").fill("38");
      await create.getByLabel("PWID").fill(`PWCLOCK${word}`);
      await create.getByLabel("Choose photos").setInputFiles(
        [[180, 140, 60], [120, 90, 40], [200, 170, 90]].map((colour, i) => ({
          name: `clock-${i}.png`,
          mimeType: "image/png",
          buffer: productPhoto(colour as [number, number, number], i === 1 ? "box" : "round"),
        })),
      );
      await expect(create.getByTestId("photo-area").getByRole("listitem")).toHaveCount(3);
      await expect(create.getByTestId("photo-area").getByRole("progressbar")).toHaveCount(0);
      await create.getByTestId("photo-area").scrollIntoViewIfNeeded();
      await shot("create");
      await create.getByRole("button", { name: "Cancel" }).click();

      await page.goto(`/listings/${made[0].id}`);
      await expect(page.getByRole("heading", { name: new RegExp(PRODUCTS[0].title) })).toBeVisible();
      await shot("details");
      await page.locator("main img").first().click();
      await expect(page.getByRole("dialog")).toBeVisible();
      await shot("full-size");
      await page.keyboard.press("Escape");

      await page.goto("/listings");
      await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
      await page.getByRole("textbox", { name: "Search listings" }).fill(word);
      const card = page.locator("[data-slot=listing-card]").filter({ hasText: PRODUCTS[1].title });
      await card.getByRole("button", { name: "Listing actions" }).click();
      await page.getByRole("menu").getByRole("menuitem", { name: "Edit Listing" }).click();
      const edit = page.getByRole("dialog", { name: "Edit Listing" });
      await expect(edit.getByTestId("photo-area").getByRole("listitem")).toHaveCount(2);
      await edit.getByTestId("photo-area").scrollIntoViewIfNeeded();
      await shot("edit");
    });
  }
});
