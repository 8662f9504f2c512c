import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";
import { productPhoto } from "../support/images";

// Pictures for docs/screenshots of the screens with photos: the listing
// dialogs holding photos, the card grid showing them and the details
// gallery with its full-size view, at 1280 and 900 px.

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
          await upload(request, baseURL!, productPhoto(product.colour.map((c) => c * 0.7), product.shape === "box" ? "round" : "box")),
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
          buffer: productPhoto(colour, i === 1 ? "box" : "round"),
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
