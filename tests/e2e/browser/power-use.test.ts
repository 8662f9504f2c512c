import { readFile } from "node:fs/promises";
import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { startService } from "../support/service";

type Listing = Record<string, unknown> & { id: string; title: string; price: number; status: string };

let serial = 0;
const nextTag = () => `P${process.pid}x${++serial}`;

async function createListing(
  request: APIRequestContext,
  title: string,
  options: { active?: boolean; price?: number; description?: string } = {},
): Promise<Listing> {
  const response = await request.post("/api/listings", {
    data: {
      title,
      pwid: `PWID${nextTag()}`,
      marketplace: "MERCARI",
      condition: "LIKE_NEW",
      price: options.price ?? 100,
      format: "AUCTION",
      ...(options.description ? { description: options.description } : {}),
    },
  });
  expect(response.status()).toBe(201);
  let listing: Listing = await response.json();
  if (options.active) {
    const published = await request.post(`/api/listings/${listing.id}/publish`, { headers: { "Content-Type": "application/json" } });
    expect(published.ok(), await published.text()).toBe(true);
    listing = await published.json();
  }
  return listing;
}

async function fetchListing(request: APIRequestContext, id: string): Promise<Listing> {
  return (await request.get(`/api/listings/${id}`)).json();
}

const search = (page: Page) => page.getByRole("textbox", { name: "Search listings" });
const bar = (page: Page) => page.getByRole("region", { name: "Selected listings" });

async function tableOf(page: Page, searchText: string) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("button", { name: "Table" }).click();
  await search(page).fill(searchText);
}

test.describe("bulk actions", () => {
  test("select all visible, end them, and the one the service refuses is reported and stays selected", async ({ page, request }) => {
    const tag = nextTag();
    const [first, second] = [await createListing(request, `${tag} Lamp`, { active: true }), await createListing(request, `${tag} Fan`, { active: true })];
    const draft = await createListing(request, `${tag} Draft kettle`);
    await tableOf(page, tag);
    await page.getByRole("checkbox", { name: "Select all visible listings" }).check();
    await expect(bar(page)).toContainText("3 selected");

    await bar(page).getByRole("button", { name: "End", exact: true }).click();
    const refused = bar(page).getByRole("region", { name: "Refused listings" });
    await expect(refused).toContainText(`${tag} Draft kettle`);
    await expect(bar(page)).toContainText("1 selected");
    await expect(page.getByRole("checkbox", { name: `Select ${tag} Draft kettle` })).toBeChecked();
    await expect(page.getByRole("checkbox", { name: `Select ${tag} Lamp` })).not.toBeChecked();
    expect((await fetchListing(request, first.id)).status).toBe("ENDED");
    expect((await fetchListing(request, second.id)).status).toBe("ENDED");
    expect((await fetchListing(request, draft.id)).status).toBe("DRAFT");
    await expect(page.locator("tbody tr", { hasText: `${tag} Lamp` }).getByText("Ended")).toBeVisible();
  });

  test("changes the price of the selection by a percentage", async ({ page, request }) => {
    const tag = nextTag();
    const a = await createListing(request, `${tag} Desk`, { active: true, price: 100 });
    const b = await createListing(request, `${tag} Chair`, { price: 45.5 });
    await tableOf(page, tag);
    await page.getByRole("checkbox", { name: `Select ${tag} Desk` }).check();
    await page.getByRole("checkbox", { name: `Select ${tag} Chair` }).click({ modifiers: ["Shift"] });
    await bar(page).getByRole("button", { name: "Change Price" }).click();
    const dialog = page.getByRole("dialog", { name: "Change Price" });
    await dialog.getByLabel("Change in percent (e.g. -10)").fill("-10");
    await dialog.getByRole("button", { name: "Change Price" }).click();
    await expect(page.locator("tbody tr", { hasText: `${tag} Desk` })).toContainText("$90.00");
    expect((await fetchListing(request, a.id)).price).toBe(90);
    expect((await fetchListing(request, b.id)).price).toBe(40.95);
  });
});

test("every shortcut", async ({ page, request }) => {
  const tag = nextTag();
  await createListing(request, `${tag} One`);
  await createListing(request, `${tag} Two`);
  await tableOf(page, tag);
  await page.locator("h1").click();

  await page.keyboard.press("/");
  await expect(search(page)).toBeFocused();
  // The search's text was selected: what is typed replaces it, and "?" and "/" stay text.
  await page.keyboard.type("?/");
  await expect(search(page)).toHaveValue("?/");
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await search(page).fill(tag);
  await page.locator("h1").click();
  await page.keyboard.press("Control+f");
  await expect(search(page)).toBeFocused();

  await page.keyboard.press("Control+n");
  const create = page.getByRole("dialog", { name: "Create New Listing" });
  await expect(create).toBeVisible();
  await create.getByRole("button", { name: "Cancel" }).click();
  await expect(create).toHaveCount(0);

  await page.locator("h1").click();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  const focused = page.locator("tbody tr[data-focused]");
  await expect(focused).toContainText(`${tag} One`);
  await page.keyboard.press(" ");
  await expect(page.getByRole("checkbox", { name: `Select ${tag} One` })).toBeChecked();
  let asked = "";
  page.once("dialog", (dialog) => {
    asked = dialog.message();
    void dialog.dismiss();
  });
  await page.keyboard.press("Delete");
  await expect.poll(() => asked).toBe("Are you sure you want to delete this listing?");
  await page.keyboard.press("Enter");
  await expect(page).toHaveURL(/\/listings\/\d+$/);

  await page.keyboard.press("?");
  const sheet = page.getByRole("dialog", { name: "Keyboard Shortcuts" });
  await expect(sheet).toContainText("Ctrl+N");
  await page.keyboard.press("Escape");
  await expect(sheet).toHaveCount(0);

  for (const [key, path] of [
    ["Control+1", "/"],
    ["Control+3", "/templates"],
    ["Control+4", "/analytics"],
    ["Control+5", "/settings"],
    ["Control+2", "/listings"],
  ] as const) {
    await page.keyboard.press(key);
    await expect(page).toHaveURL(new RegExp(`${path === "/" ? "/" : path}$`));
  }
  await page.keyboard.press("Control+1");
  await expect(page.getByRole("heading", { name: "Dashboard" })).toBeVisible();
  await page.keyboard.press("Control+n");
  await expect(page).toHaveURL(/\/listings$/);
  await expect(create).toBeVisible();
});

test.describe("CSV", () => {
  test("an export imported into an empty store gives the same listings", async ({ page, request, playwright }) => {
    const tag = nextTag();
    const made = [
      await createListing(request, `${tag} "Quoted", with comma`, { description: "Line one\nLine two: Grüße 日本" }),
      await createListing(request, `=${tag} formula-like`, { price: 12.5 }),
    ];
    await tableOf(page, tag);
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Export CSV" }).click()]);
    const file = await download.path();
    const text = await readFile(file, "utf8");
    expect(text).toContain(`'=${tag} formula-like`);

    const empty = await startService({ seed: "none" });
    try {
      await page.goto(`${empty.origin}/listings`);
      await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
      await page.getByRole("button", { name: "Import CSV" }).click();
      const dialog = page.getByRole("dialog", { name: "Import Listings" });
      await dialog.getByLabel("CSV file").setInputFiles(file);
      await expect(dialog).toContainText("2 rows; no problems found");
      await dialog.getByRole("button", { name: "Import 2 Listings" }).click();
      await expect(dialog).toHaveCount(0);

      const emptyApi = await playwright.request.newContext({ baseURL: empty.origin });
      const imported: Listing[] = await (await emptyApi.get("/api/listings")).json();
      const members = ["title", "pwid", "marketplace", "condition", "price", "format", "description"];
      const pick = (listing: Listing) => Object.fromEntries(members.map((member) => [member, listing[member]]));
      const byTitle = (a: Listing, b: Listing) => a.title.localeCompare(b.title);
      expect(imported.sort(byTitle).map(pick)).toEqual([...made].sort(byTitle).map(pick));
      await emptyApi.dispose();
    } finally {
      await empty.stop();
    }
  });

  test("an import with a bad row stores nothing and points at the row", async ({ page, playwright }) => {
    const empty = await startService({ seed: "none" });
    try {
      await page.goto(`${empty.origin}/listings`);
      await page.getByRole("button", { name: "Import CSV" }).click();
      const dialog = page.getByRole("dialog", { name: "Import Listings" });
      const tooLong = "x".repeat(5001);
      await dialog.getByLabel("CSV file").setInputFiles({
        name: "bad.csv",
        mimeType: "text/csv",
        buffer: Buffer.from(`title,pwid,marketplace,condition,price,description\nLamp,P1,EBAY,NEW,10,fine\nChair,P2,EBAY,NEW,20,${tooLong}\n`),
      });
      // The preview checks the service's rules, so it points at the row before anything is sent.
      await expect(dialog).toContainText("1 with problems (listed first)");
      await expect(dialog.locator("tr[data-row='2']")).toContainText("description is longer than 5,000 characters");
      await expect(dialog.locator("tr[data-row='1']")).toContainText("OK");
      await expect(dialog.getByRole("button", { name: "Import 2 Listings" })).toBeDisabled();
      const api = await playwright.request.newContext({ baseURL: empty.origin });
      expect(await (await api.get("/api/listings")).json()).toEqual([]);
      await api.dispose();
    } finally {
      await empty.stop();
    }
  });
});
