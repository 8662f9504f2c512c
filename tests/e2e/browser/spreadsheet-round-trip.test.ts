import { readFile } from "node:fs/promises";
import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

type Listing = Record<string, unknown> & { id: string; title: string; price: number; status: string };

let serial = 0;
const nextTag = () => `R${process.pid}x${++serial}`;

async function createListing(request: APIRequestContext, title: string, price: number, active: boolean): Promise<Listing> {
  const response = await request.post("/api/listings", {
    data: { title, pwid: `PWID${nextTag()}`, marketplace: "EBAY", condition: "NEW", price, format: "FIXED_PRICE" },
  });
  expect(response.status()).toBe(201);
  const listing: Listing = await response.json();
  if (!active) return listing;
  const published = await request.post(`/api/listings/${listing.id}/publish`, { headers: { "Content-Type": "application/json" } });
  expect(published.ok(), await published.text()).toBe(true);
  return published.json();
}

const allListings = async (request: APIRequestContext): Promise<Listing[]> => (await request.get("/api/listings")).json();
const byId = (a: Listing, b: Listing) => a.id.localeCompare(b.id);

/** Three listings of the tag, two of them live, shown alone in the table and exported; the file's text. */
async function exportTagged(page: Page, request: APIRequestContext, tag: string) {
  const made = [
    await createListing(request, `${tag} Lamp`, 19.99, true),
    await createListing(request, `${tag} Fan`, 30, true),
    await createListing(request, `${tag} Kettle`, 12, false),
  ];
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("button", { name: "Table" }).click();
  await page.getByRole("textbox", { name: "Search listings" }).fill(tag);
  await expect(page.getByRole("row").filter({ hasText: tag })).toHaveCount(3);
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
  return { made, text: await readFile(await download.path(), "utf8") };
}

async function importText(page: Page, text: string) {
  await page.getByRole("button", { name: "Import CSV" }).click();
  const dialog = page.getByRole("dialog", { name: "Import Listings" });
  await dialog.getByLabel("CSV file").setInputFiles({ name: "listings.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
  return dialog;
}

test.describe("a spreadsheet round trip", () => {
  test("the exported file imported again creates nothing and changes nothing", async ({ page, request }) => {
    const { text } = await exportTagged(page, request, nextTag());
    const before = await allListings(request);

    const dialog = await importText(page, text);
    await expect(dialog).toContainText("3 rows; no problems found");
    await expect(dialog).toContainText("Nothing will be updated or created; 3 rows change nothing");
    await expect(dialog.getByText("No change")).toHaveCount(3);
    await dialog.getByRole("button", { name: "Import 3 Rows" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByRole("status").filter({ hasText: "No listings changed." })).toBeVisible();

    expect((await allListings(request)).sort(byId)).toEqual(before.sort(byId));
  });

  test("two edited prices and one added row update the two listings and create one", async ({ page, request }) => {
    const tag = nextTag();
    const { made, text } = await exportTagged(page, request, tag);
    const before = await allListings(request);

    // The file as a seller edits it: two prices changed, and one row added with no id.
    const [header, ...rows] = text.replace(/^\uFEFF/, "").trimEnd().split("\r\n");
    const columns = header.split(",");
    const cells = rows.map((row) => row.split(","));
    const edit = (id: string, column: string, value: string) => {
      const row = cells.find((row) => row[columns.indexOf("id")] === id)!;
      row[columns.indexOf(column)] = value;
    };
    const added = [...cells.find((row) => row[columns.indexOf("id")] === made[1].id)!];
    edit(made[0].id, "price", "17.50");
    edit(made[2].id, "price", "10.25");
    added[columns.indexOf("id")] = "";
    added[columns.indexOf("listingId")] = "";
    added[columns.indexOf("pwid")] = `PWID${tag}new`;
    added[columns.indexOf("title")] = `${tag} Desk`;
    const edited = [header, ...cells.map((row) => row.join(",")), added.join(",")].join("\r\n");

    const dialog = await importText(page, edited);
    await expect(dialog).toContainText("2 listings will be updated and 1 created; 1 row changes nothing");
    await expect(dialog.locator("tbody tr").filter({ hasText: "price 19.99 → 17.50" })).toContainText(made[0].title);
    await expect(dialog.locator("tbody tr").filter({ hasText: "price 12.00 → 10.25" })).toContainText(made[2].title);
    await expect(dialog.locator("tbody tr").filter({ hasText: "New listing" })).toContainText(`${tag} Desk`);
    await dialog.getByRole("button", { name: "Import 4 Rows" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByRole("status").filter({ hasText: "Updated 2 listings and created 1." })).toBeVisible();
    await expect(page.getByRole("row").filter({ hasText: made[0].title })).toContainText("$17.50");
    await expect(page.getByRole("row").filter({ hasText: made[2].title })).toContainText("$10.25");
    await expect(page.getByRole("row").filter({ hasText: tag })).toHaveCount(4);

    const after = await allListings(request);
    expect(after).toHaveLength(before.length + 1);
    const stored = (listing: Listing) => after.find((candidate) => candidate.id === listing.id);
    expect([stored(made[0])?.price, stored(made[1])?.price, stored(made[2])?.price]).toEqual([17.5, 30, 10.25]);
    expect(after.filter((listing) => listing.title === `${tag} Desk`)).toEqual([expect.objectContaining({ status: "DRAFT", price: 30 })]);
  });
});
