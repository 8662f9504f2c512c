import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { A_FEW_POLLS_MS, SIM_ACCOUNT, expect, skuOf, test } from "../support/ebaySimulator";
import { repoRoot } from "../support/paths";
import { productPhoto } from "../support/images";
import { settled } from "../support/settled";

// Pictures for docs/screenshots of marketplace connections, at 1280 and 900
// px: the Connect eBay dialog at its consent step, the connection cards with
// eBay connected to the local eBay simulator beside the marketplaces worked by
// hand, listing cards sending, live on eBay and refused by it, and Activity
// with a task, a failed step and a double-sale alert. Each test has an eBay
// simulator and a service of its own (support/ebaySimulator.ts).

type Listing = { id: string; pwid: string; title: string; syncState?: string; status: string };

const JSON_HEADERS = { "Content-Type": "application/json" };
const PHONES = "9355";
let serial = 0;

async function post<T>(request: APIRequestContext, path: string, data?: unknown): Promise<T> {
  const answer = await request.post(`/api/${path}`, { headers: JSON_HEADERS, data });
  expect(answer.ok(), `POST ${path}: ${await answer.text()}`).toBe(true);
  return answer.json();
}

async function stored(request: APIRequestContext, id: string): Promise<Listing> {
  return (await request.get(`/api/listings/${id}`)).json();
}

/** A phone listed on eBay through the service, with a photo, its category and (unless left out) its specifics. */
async function phoneOnEbay(
  request: APIRequestContext,
  title: string,
  colour: [number, number, number],
  itemSpecifics: Record<string, string> | null,
): Promise<Listing> {
  const photo = await request.post("/api/photos", { headers: { "Content-Type": "image/png" }, data: productPhoto(colour, "box") });
  expect(photo.ok()).toBe(true);
  const created = await request.post("/api/listings", {
    data: {
      title,
      pwid: `PW-${process.pid}-${++serial}`,
      marketplace: "EBAY",
      condition: "LIKE_NEW",
      price: 300 + serial * 35,
      photoUrls: [(await photo.json()).url],
      categoryId: PHONES,
      ...(itemSpecifics ? { itemSpecifics } : {}),
    },
  });
  expect(created.status(), await created.text()).toBe(201);
  const listing: Listing = await created.json();
  await post(request, `listings/${listing.id}/publish`);
  return listing;
}

async function onEbayAs(request: APIRequestContext, id: string, state: "SYNCED" | "FAILED") {
  await expect.poll(async () => (await stored(request, id)).syncState, { timeout: A_FEW_POLLS_MS }).toBe(state);
}

/** The item's copy on Mercari, live there: its "list it on Mercari" task done, as the seller does. */
async function mercariCopy(request: APIRequestContext, listing: Listing): Promise<Listing> {
  const [copy] = await post<Listing[]>(request, `listings/${listing.id}/cross-list`, { marketplaces: ["MERCARI"] });
  await post(request, `listings/${copy!.id}/publish`);
  const { tasks } = await (await request.get("/api/tasks")).json();
  for (const task of tasks) if (task.listingId === copy!.id) await post(request, `tasks/${task.id}/done`);
  return copy!;
}

// The service's own pictures (Settings also shows a sign-in provider's logo from its web host, which no machine here reaches).
const loadedImages = (page: Page) =>
  page.waitForFunction(() =>
    [...document.images]
      .filter((image) => image.src.startsWith(location.origin))
      .every((image) => image.complete && image.naturalWidth > 0),
  );

test.describe("marketplace connection screenshots", { tag: "@screenshots" }, () => {
  for (const width of [1280, 900]) {
    test(`connections, listing states and Activity at ${width}`, async ({ page, request, simulator }) => {
      const height = 800;
      await page.setViewportSize({ width, height });
      const shot = async (what: string, scope?: Locator) => {
        await page.mouse.move(width - 4, height - 4);
        await loadedImages(page);
        await settled(page);
        const path = `${repoRoot}/docs/screenshots/sync-${what}-${width}.png`;
        await (scope ?? page).screenshot({ path });
      };
      const connections = page.getByRole("region", { name: "Marketplace Connections" });

      // Connect eBay: the keys, then the consent step.
      await page.goto("/settings");
      await page.getByTestId("connection-EBAY").getByRole("button", { name: "Connect" }).click();
      const dialog = page.getByRole("dialog", { name: "Connect eBay" });
      await dialog.getByLabel("Client ID").fill(SIM_ACCOUNT.clientId);
      await dialog.getByLabel("Client Secret").fill(SIM_ACCOUNT.clientSecret);
      await dialog.getByLabel("RuName").fill(SIM_ACCOUNT.ruName);
      await dialog.getByLabel("Postal code").fill("97201");
      await dialog.getByRole("button", { name: "Continue" }).click();
      const consent = dialog.getByRole("link", { name: "Open eBay's consent page" });
      await expect(consent).toBeVisible();
      await shot("connect-dialog");

      // The seller agrees on eBay's page (followed here to where it lands) and pastes the address.
      const landed = await fetch((await consent.getAttribute("href"))!);
      expect(landed.ok).toBe(true);
      await dialog.getByLabel("Paste the address your browser landed on").fill(landed.url);
      await dialog.getByRole("button", { name: "Finish connecting" }).click();
      await expect(page.getByRole("dialog")).toHaveCount(0);
      await expect(page.getByTestId("connection-EBAY")).toHaveAttribute("data-status", "CONNECTED");

      // Three phones: one live on eBay, one eBay refuses (its specifics left out), one held back by eBay's rate limit.
      const live = await phoneOnEbay(request, "Apple iPhone 13 128GB Midnight", [40, 40, 48], { Brand: "Apple", Model: "Apple iPhone 13" });
      const refused = await phoneOnEbay(request, "Samsung Galaxy S23 256GB Phantom Black", [30, 30, 36], null);
      await onEbayAs(request, live.id, "SYNCED");
      await onEbayAs(request, refused.id, "FAILED");
      await simulator.addFault({ kind: "TOO_MANY_REQUESTS", pathPrefix: "/sell/inventory/v1/inventory_item/", retryAfterSeconds: 3600 });
      const sending = await phoneOnEbay(request, "Google Pixel 7 Pro 128GB Obsidian", [70, 72, 78], { Brand: "Google", Model: "Pixel 7 Pro" });
      // Tried once and told to wait: Activity gives its next try.
      await expect
        .poll(
          async () => {
            const { operations } = await (await request.get("/api/operations?state=PENDING")).json();
            return operations.find((o: { listingId: string; attempts: number }) => o.listingId === sending.id)?.attempts ?? 0;
          },
          { timeout: A_FEW_POLLS_MS },
        )
        .toBeGreaterThan(0);

      await page.goto("/listings");
      await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
      await expect(page.locator("[data-slot=listing-card] [data-slot=sync-state]")).toHaveCount(3);
      await expect(page.locator("[data-slot=sync-state][data-state=PENDING]")).toHaveText("Sending to eBay");
      await expect(page.locator("[data-slot=sync-state][data-state=SYNCED]")).toHaveText("View on eBay");
      await expect(page.locator("[data-slot=sync-state][data-state=FAILED]").getByRole("button", { name: "Retry" })).toBeVisible();
      await shot("listing-states");
      expect((await stored(request, sending.id)).syncState).toBe("PENDING");

      // An eBay sale of an item also on Mercari: the copy ended here, and a task to end it there.
      const sold = await phoneOnEbay(request, "Apple iPhone 12 mini 64GB Blue", [40, 70, 140], { Brand: "Apple", Model: "Apple iPhone 12 mini" });
      await onEbayAs(request, sold.id, "SYNCED");
      await mercariCopy(request, sold);
      await simulator.createOrder({ sku: skuOf(sold.id), buyer: "pw_sim_buyer", price: "389.00" });
      await expect.poll(async () => (await (await request.get("/api/tasks")).json()).tasks.length, { timeout: A_FEW_POLLS_MS }).toBe(1);

      await page.goto("/settings");
      await expect(page.getByTestId("connection-EBAY")).toContainText(SIM_ACCOUNT.username);
      await expect(page.getByTestId("connection-EBAY")).toContainText("Last synced");
      await connections.evaluate((section) => section.scrollIntoView({ block: "start" }));
      await shot("settings-connections");

      // An item sold by hand on Mercari while eBay keeps its listing up a while, then ordered on eBay: sold twice.
      const twice = await phoneOnEbay(request, "Apple iPhone 11 64GB Purple", [120, 90, 160], { Brand: "Apple", Model: "Apple iPhone 11" });
      await onEbayAs(request, twice.id, "SYNCED");
      const twiceCopy = await mercariCopy(request, twice);
      await simulator.addFault({ kind: "SERVER_ERROR", pathPrefix: "/sell/inventory/v1/offer/", count: 5 });
      await post(request, `listings/${twiceCopy.id}/sold`, { soldPrice: 240, soldTo: "mercari_buyer" });
      await simulator.createOrder({ sku: skuOf(twice.id), buyer: "second_buyer" });
      await expect.poll(async () => (await (await request.get("/api/alerts")).json()).alerts.length, { timeout: A_FEW_POLLS_MS * 2 }).toBe(1);

      // Activity as tall as it is, so that the alert, the task, the failed step and what is sending all show.
      await page.goto("/activity");
      await expect(page.getByRole("region", { name: "Alerts" }).getByRole("listitem")).toHaveCount(1);
      await expect(page.getByRole("region", { name: "Tasks" }).getByRole("listitem")).toHaveCount(1);
      await expect(page.getByRole("region", { name: "Failed" }).getByRole("listitem").first()).toBeVisible();
      // The screen scrolls inside its main area, under the double-sale banner.
      const tall = await page.evaluate(() => {
        const main = document.querySelector("main")!;
        return Math.ceil(main.getBoundingClientRect().top + main.scrollHeight);
      });
      await page.setViewportSize({ width, height: Math.max(height, tall) });
      await shot("activity");
    });
  }
});
