import type { APIRequestContext, Locator } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { plainImage } from "../support/images";

type Listing = { id: string; pwid: string; title: string; photoUrls?: string[] };

let serial = 0;
const nextTag = () => `${process.pid}p${++serial}`;

/** Colours no other run of this suite uses, so every photo is new to the store. */
function colours(count: number): [number, number, number][] {
  const seed = (process.pid * 7 + serial * 131 + Date.now()) % 200;
  return Array.from({ length: count }, (_, index) => [seed, (index * 60 + serial * 17) % 256, (seed * 3 + index) % 256]);
}

const STORED = /^\/photos\/[0-9a-f]{64}$/;

const photoArea = (dialog: Locator) => dialog.getByTestId("photo-area");
const tiles = (dialog: Locator) => photoArea(dialog).getByRole("listitem");

async function listingByPwid(request: APIRequestContext, pwid: string): Promise<Listing> {
  const found: Listing[] = await (await request.get(`/api/listings?pwid=${encodeURIComponent(pwid)}`)).json();
  expect(found).toHaveLength(1);
  return found[0] as Listing;
}

/** The stored path each tile's thumbnail shows, once every upload has answered. */
async function storedPaths(dialog: Locator): Promise<string[]> {
  await expect(photoArea(dialog).getByRole("progressbar")).toHaveCount(0);
  const sources = await tiles(dialog).locator("img").evaluateAll((images) => images.map((image) => image.getAttribute("src") ?? ""));
  return sources.map((source) => new URL(source, "http://page").pathname.replace(/^\/api/, ""));
}

async function dropFiles(area: Locator, files: { name: string; type: string; bytes: number[] }[]) {
  await area.evaluate((element, given) => {
    const transfer = new DataTransfer();
    for (const file of given) transfer.items.add(new File([new Uint8Array(file.bytes)], file.name, { type: file.type }));
    for (const type of ["dragenter", "dragover", "drop"]) {
      element.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, files);
}

test.describe("photos in the listing dialogs", () => {
  test("Create Listing saves the photos chosen, in the order set, without the one removed", async ({ page, request }) => {
    const tag = nextTag();
    await page.goto("/listings");
    await page.getByRole("button", { name: "New Listing" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Listing" });
    await dialog.getByLabel("Title").fill(`Photographed ${tag} Camera`);
    await dialog.getByLabel("Price").fill("45");
    await dialog.getByLabel("PWID").fill(`PWIDP${tag}`);

    const [a, b, c] = colours(3).map((colour) => plainImage(...colour));
    await dialog.getByLabel("Choose photos").setInputFiles([
      { name: "front.png", mimeType: "image/png", buffer: a as Buffer },
      { name: "back.png", mimeType: "image/png", buffer: b as Buffer },
      { name: "side.png", mimeType: "image/png", buffer: c as Buffer },
    ]);
    await expect(tiles(dialog)).toHaveCount(3);
    const [front, back, side] = await storedPaths(dialog);
    for (const path of [front, back, side]) expect(path).toMatch(STORED);

    await dialog.getByRole("button", { name: "Move photo 3 left" }).click();
    await dialog.getByRole("button", { name: "Move photo 2 left" }).click();
    await expect(tiles(dialog).first()).toHaveAccessibleName("Photo 1, main photo");
    await dialog.getByRole("button", { name: "Remove photo 3" }).click();
    expect(await storedPaths(dialog)).toEqual([side, front]);

    await dialog.getByRole("button", { name: "Create Listing" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    const listing = await listingByPwid(request, `PWIDP${tag}`);
    expect(listing.photoUrls).toEqual([side, front]);
    const thumbnail = await request.get(`/api${side}?size=thumb`);
    expect(thumbnail.status()).toBe(200);
  });

  test("Edit Listing takes a dropped photo and saves it though a refused file beside it is removed", async ({ page, request }) => {
    const tag = nextTag();
    const created = await request.post("/api/listings", {
      data: { title: `Dropped ${tag} Radio`, pwid: `PWIDD${tag}`, marketplace: "EBAY", condition: "GOOD", price: 30, photoUrls: ["https://img.example.com/radio.jpg"] },
    });
    expect(created.status()).toBe(201);
    const listing: Listing = await created.json();

    await page.goto("/listings");
    await page.getByRole("textbox", { name: "Search listings" }).fill(listing.pwid);
    const card = page.locator("[data-slot=listing-card]").filter({ hasText: listing.title });
    await card.getByRole("button", { name: "Listing actions" }).click();
    await page.getByRole("menu").getByRole("menuitem", { name: "Edit Listing" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit Listing" });
    await expect(tiles(dialog)).toHaveCount(1);

    const [colour] = colours(1);
    await dropFiles(photoArea(dialog), [{ name: "dial.png", type: "image/png", bytes: [...plainImage(...(colour as [number, number, number]))] }]);
    await dialog.getByLabel("Choose photos").setInputFiles({ name: "x.jpg", mimeType: "image/jpeg", buffer: Buffer.from("not a picture at all") });
    await expect(tiles(dialog)).toHaveCount(3);
    await expect(tiles(dialog).nth(2).getByRole("alert")).toHaveText("The body is not an image");

    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await expect(photoArea(dialog).getByText("A photo could not be uploaded. Remove it to save the listing.")).toBeVisible();
    await dialog.getByRole("button", { name: "Remove photo 3" }).click();
    const [, dial] = await storedPaths(dialog);
    expect(dial).toMatch(STORED);
    await dialog.getByRole("button", { name: "Save Changes" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);

    const stored: Listing = await (await request.get(`/api/listings/${listing.id}`)).json();
    expect(stored.photoUrls).toEqual(["https://img.example.com/radio.jpg", dial]);
  });
});
