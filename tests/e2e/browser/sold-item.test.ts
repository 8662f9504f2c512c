import type { APIRequestContext } from "@playwright/test";
import { expect, test } from "../support/fixtures";

// An item that sold on one marketplace is gone: its other listings, ended
// by inventory sync, offer neither Publish nor Relist anywhere, and the
// service refuses both with a message that names the sale.

type Listing = { id: string; status: string };
const json = { "Content-Type": "application/json" };

async function soldItem(request: APIRequestContext, word: string) {
  const make = async (marketplace: string) => {
    const created = await request.post("/api/listings", {
      data: { title: `${word} ${marketplace}`, pwid: `PW-${word}`, marketplace, condition: "GOOD", price: 25 },
    });
    expect(created.status()).toBe(201);
    const listing: Listing = await created.json();
    expect((await request.post(`/api/listings/${listing.id}/publish`, { headers: json })).ok()).toBe(true);
    return listing;
  };
  const sold = await make("EBAY");
  const other = await make("MERCARI");
  const sale = await request.post(`/api/listings/${sold.id}/sold`, { data: { soldPrice: 25 } });
  expect(sale.status()).toBe(200);
  expect((await (await request.get(`/api/listings/${other.id}`)).json()).status).toBe("ENDED");
  return other;
}

test("a sold item's other listings offer neither Publish nor Relist, and the service refuses both", async ({ page, request }) => {
  const word = `Soldout${process.pid}${Date.now() % 100000}`;
  const other = await soldItem(request, word);

  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("textbox", { name: "Search listings" }).fill(word);
  const card = page.locator("[data-slot=listing-card]").filter({ hasText: `${word} MERCARI` });
  await expect(card).toHaveCount(1);
  await card.getByRole("button", { name: "Listing actions" }).click();
  const entries = page.getByRole("menu").getByRole("menuitem");
  await expect(entries.first()).toBeVisible();
  const names = await entries.allTextContents();
  expect(names).toContain("View Details");
  expect(names).not.toContain("Publish");
  expect(names).not.toContain("Relist");
  await page.keyboard.press("Escape");

  await page.goto(`/listings/${other.id}`);
  const actions = page.getByRole("group", { name: "Listing actions" });
  await expect(actions.getByRole("button", { name: "Edit Listing" })).toBeVisible();
  await expect(actions.getByRole("button", { name: "Publish" })).toHaveCount(0);
  await expect(actions.getByRole("button", { name: "Relist" })).toHaveCount(0);

  for (const action of ["publish", "relist"]) {
    const refused = await request.post(`/api/listings/${other.id}/${action}`, { headers: json });
    expect(refused.status()).toBe(409);
    expect((await refused.json()).message).toMatch(/^This item sold on eBay on [A-Z][a-z]{2} \d{1,2}, \d{4}$/);
  }
});
