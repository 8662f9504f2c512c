import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { A_FEW_POLLS_MS, SIM_ACCOUNT, connectEbay, expect, skuOf, test } from "../support/ebaySimulator";
import { patternImage, productPhoto } from "../support/images";

// eBay as a seller meets it, end to end: the real service, its eBay connector
// sent to the local eBay simulator, and the browser build. Each test has a
// simulator and a service of its own (see support/ebaySimulator.ts).

type Listing = {
  id: string;
  listingId: string;
  pwid: string;
  title: string;
  status: string;
  price: number;
  marketplace: string;
  syncState?: string;
  syncError?: string;
  externalUrl?: string;
  soldTo?: string;
  soldPrice?: number;
};

const JSON_HEADERS = { "Content-Type": "application/json" };
const PHONES = { id: "9355", name: "Cell Phones & Smartphones" };

let serial = 0;
const nextTag = () => `${process.pid}e${++serial}`;

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const card = (page: Page, title: string) =>
  cards(page).filter({ has: page.getByRole("heading", { level: 3, name: title, exact: true }) });
const onMarketplace = (page: Page, label: string) =>
  cards(page).filter({ has: page.locator("[data-slot=marketplace-badge]", { hasText: label }) });
const statusOf = (scope: Locator) => scope.locator("[data-slot=status-badge]");
const syncLine = (scope: Locator | Page) => scope.locator("[data-slot=sync-state]");
const notices = (page: Page) => page.locator("[data-slot=notice-stack] [role=status]");
const activityLink = (page: Page) => page.getByTestId("desktop-sidebar").getByRole("link", { name: /^Activity/ });
const banner = (page: Page) => page.locator("[data-slot=double-sale]");

async function showListings(page: Page, search: string) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
  await page.getByRole("textbox", { name: "Search listings" }).fill(search);
}

async function choose(page: Page, scope: Locator, entry: string) {
  // A menu closed a moment ago keeps its element while it fades out.
  await expect(page.getByRole("menu")).toHaveCount(0);
  await scope.getByRole("button", { name: "Listing actions" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: entry }).click();
}

async function stored(request: APIRequestContext, id: string): Promise<Listing> {
  const answer = await request.get(`/api/listings/${id}`);
  expect(answer.status()).toBe(200);
  return answer.json();
}

async function post<T>(request: APIRequestContext, path: string, data?: unknown): Promise<T> {
  const answer = await request.post(`/api/${path}`, { headers: JSON_HEADERS, data });
  expect(answer.ok(), `POST ${path}: ${await answer.text()}`).toBe(true);
  return answer.json();
}

async function uploadPhoto(request: APIRequestContext): Promise<string> {
  const answer = await request.post("/api/photos", {
    headers: { "Content-Type": "image/png" },
    data: patternImage(640, 480, (process.pid + ++serial) % 251),
  });
  expect(answer.ok()).toBe(true);
  return (await answer.json()).url;
}

/** Waits until the service has eBay's answer to the listing's last step, and returns the listing then. */
async function settledOnEbay(request: APIRequestContext, id: string, state: "SYNCED" | "FAILED" = "SYNCED"): Promise<Listing> {
  await expect.poll(async () => (await stored(request, id)).syncState, { timeout: A_FEW_POLLS_MS }).toBe(state);
  return stored(request, id);
}

/** A phone listed on eBay through the API, with a photo, its category and the category's required specifics. */
async function phoneOnEbay(
  request: APIRequestContext,
  title: string,
  {
    condition = "LIKE_NEW",
    itemSpecifics = { Brand: "Apple", Model: "Apple iPhone 13" },
  }: { condition?: string; itemSpecifics?: Record<string, string> | null } = {},
): Promise<Listing> {
  const photo = await uploadPhoto(request);
  const created = await request.post("/api/listings", {
    data: {
      title,
      pwid: `PW-${nextTag()}`,
      marketplace: "EBAY",
      condition,
      price: 420,
      photoUrls: [photo],
      categoryId: PHONES.id,
      ...(itemSpecifics ? { itemSpecifics } : {}),
    },
  });
  expect(created.status(), await created.text()).toBe(201);
  const listing: Listing = await created.json();
  await post(request, `listings/${listing.id}/publish`);
  return listing;
}

/**
 * The item's copy on Mercari (a marketplace worked by hand), live there: cross-listed, published, and
 * its "list it on Mercari" task done, as the seller does once the listing is up on Mercari.
 */
async function mercariCopy(request: APIRequestContext, listing: Listing): Promise<Listing> {
  const [copy] = await post<Listing[]>(request, `listings/${listing.id}/cross-list`, { marketplaces: ["MERCARI"] });
  await post(request, `listings/${copy!.id}/publish`);
  const { tasks } = await (await request.get("/api/tasks")).json();
  for (const task of tasks) await post(request, `tasks/${task.id}/done`);
  return copy!;
}

test.describe("connecting eBay", () => {
  test("the keys, eBay's consent page and the address it lands on connect the seller's account", async ({ page, request, simulator }) => {
    await page.goto("/settings");
    const ebay = page.getByTestId("connection-EBAY");
    await expect(ebay).toHaveAttribute("data-status", "NOT_CONNECTED");
    await expect(ebay).toContainText("Not connected");
    await ebay.getByRole("button", { name: "Connect" }).click();

    const dialog = page.getByRole("dialog", { name: "Connect eBay" });
    await dialog.getByLabel("Client ID").fill(SIM_ACCOUNT.clientId);
    await dialog.getByLabel("Client Secret").fill(SIM_ACCOUNT.clientSecret);
    await dialog.getByLabel("RuName").fill(SIM_ACCOUNT.ruName);
    await dialog.getByLabel("Postal code").fill("97201");
    await dialog.getByRole("button", { name: "Continue" }).click();

    const consent = dialog.getByRole("link", { name: "Open eBay's consent page" });
    await expect(consent).toHaveAttribute("target", "_blank");
    const href = (await consent.getAttribute("href")) ?? "";
    expect(href.startsWith(`${simulator.origin}/oauth2/authorize?`), href).toBe(true);
    expect(new URL(href).searchParams.get("client_id")).toBe(SIM_ACCOUNT.clientId);
    // The service waits for the consent; the card behind the dialog says so.
    await expect(ebay).toHaveAttribute("data-status", "NEEDS_ATTENTION");

    // The seller agrees in a new tab; eBay sends it to the RuName's accept page.
    const [tab] = await Promise.all([page.waitForEvent("popup"), consent.click()]);
    await expect(tab.getByRole("heading", { name: "Authorization successfully completed" })).toBeVisible();
    const landedOn = tab.url();
    expect(landedOn).toMatch(/\/consent\/accepted\?.*code=/);
    await tab.close();

    // An address from another consent (its state is not this one's) is refused, and says why.
    const other = new URL(landedOn);
    other.searchParams.set("state", "0".repeat(32));
    const pasted = dialog.getByLabel("Paste the address your browser landed on");
    await pasted.fill(other.href);
    await dialog.getByRole("button", { name: "Finish connecting" }).click();
    await expect(dialog.getByRole("alert")).toContainText("The address belongs to another consent");

    await pasted.fill(landedOn);
    await dialog.getByRole("button", { name: "Finish connecting" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(notices(page).last()).toHaveText(`Connected to eBay as ${SIM_ACCOUNT.username}`);
    await expect(ebay).toHaveAttribute("data-status", "CONNECTED");
    await expect(ebay).toContainText(SIM_ACCOUNT.username);
    await expect(ebay).toContainText("Sandbox");
    await expect(ebay.getByRole("button", { name: "Sync eBay" })).toBeVisible();

    // The service holds the connection; what it answers never holds the secret.
    await page.reload();
    await expect(page.getByTestId("connection-EBAY")).toHaveAttribute("data-status", "CONNECTED");
    const answer = await request.get("/api/connections");
    const text = await answer.text();
    expect(text).not.toContain(SIM_ACCOUNT.clientSecret);
    const entry = (JSON.parse(text) as { marketplace: string }[]).find((e) => e.marketplace === "EBAY");
    expect(entry).toMatchObject({ status: "CONNECTED", accountName: SIM_ACCOUNT.username, environment: "sandbox" });
  });

  test("Disconnect asks first, and only a yes lets go of the account", async ({ page, request, ebayService }) => {
    await connectEbay(ebayService.origin);
    await page.goto("/settings");
    const ebay = page.getByTestId("connection-EBAY");
    await expect(ebay).toHaveAttribute("data-status", "CONNECTED");

    for (const accept of [false, true]) {
      page.once("dialog", (question) => {
        expect(question.message()).toBe("Disconnect from eBay?");
        void (accept ? question.accept() : question.dismiss());
      });
      await ebay.getByRole("button", { name: "Disconnect" }).click();
      if (!accept) await expect(ebay).toHaveAttribute("data-status", "CONNECTED");
    }
    await expect(ebay).toHaveAttribute("data-status", "NOT_CONNECTED");
    await expect(ebay.getByRole("button", { name: "Connect" })).toBeVisible();
    const entries: { marketplace: string; status: string }[] = await (await request.get("/api/connections")).json();
    expect(entries.find((e) => e.marketplace === "EBAY")?.status).toBe("NOT_CONNECTED");
  });
});

test.describe("a listing on eBay", () => {
  test("published with its photo, the category and specifics asked for first, live with its eBay page; a price change reaches eBay", async ({
    page,
    request,
    simulator,
    ebayService,
  }) => {
    await connectEbay(ebayService.origin);
    const title = `Apple iPhone 13 128GB Midnight ${nextTag()}`;
    await page.goto("/listings");
    await page.getByRole("button", { name: "New Listing" }).click();
    const create = page.getByRole("dialog", { name: "Create New Listing" });
    await create.getByLabel("Title").fill(title);
    await create.getByLabel("Marketplace").selectOption({ label: "eBay" });
    await create.getByLabel("Condition").selectOption({ label: "Like New" });
    await create.getByLabel("Price").fill("420");
    const pwid = `PW-${nextTag()}`;
    await create.getByLabel("PWID").fill(pwid);
    await create.getByLabel("Choose photos").setInputFiles({
      name: "front.png",
      mimeType: "image/png",
      buffer: productPhoto([40, 40, 48], "box"),
    });
    await expect(create.getByTestId("photo-area").getByRole("listitem")).toHaveCount(1);
    await expect(create.getByTestId("photo-area").getByRole("progressbar")).toHaveCount(0);
    await create.getByRole("button", { name: "Create Listing" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);

    await page.getByRole("textbox", { name: "Search listings" }).fill(title);
    const listed = card(page, title);
    await choose(page, listed, "Publish");
    const category = page.getByRole("dialog", { name: "eBay category" });
    // eBay's best suggestion for an iPhone title is its phones category.
    const phones = category.getByRole("radio", { name: new RegExp(`^${PHONES.name}`) });
    await expect(category.getByRole("radio").first()).toHaveAccessibleName(new RegExp(`^${PHONES.name}`));
    await phones.check();
    const specifics = category.getByRole("region", { name: "Item specifics" });
    await expect(specifics.getByLabel("Brand")).toBeVisible();
    // Each required specific is asked for before anything is sent.
    await category.getByRole("button", { name: "Save and Publish" }).click();
    await expect(specifics.getByLabel("Model")).toHaveAccessibleDescription("eBay needs the Model for this category");
    await specifics.getByLabel("Brand").fill("Apple");
    await specifics.getByLabel("Model").fill("Apple iPhone 13");
    await category.getByRole("button", { name: "Save and Publish" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(statusOf(listed)).toHaveText("Active");
    await expect(syncLine(listed)).toHaveText("Sending to eBay");

    const [{ id }] = (await (await request.get(`/api/listings?pwid=${pwid}`)).json()) as [Listing];
    const sku = skuOf(id);
    await page.goto(`/listings/${id}`);
    const line = syncLine(page);
    await expect(line).toHaveText("View on eBay", { timeout: A_FEW_POLLS_MS });
    const ebayPage = (await line.getByRole("link", { name: "View on eBay" }).getAttribute("href")) ?? "";
    const offer = await simulator.offer(sku);
    expect(offer).toMatchObject({ status: "PUBLISHED", listingStatus: "ACTIVE", categoryId: PHONES.id, price: "420.00" });
    expect(ebayPage).toBe(`${simulator.origin}/itm/${offer!.listingId}`);
    const shown = await request.get(ebayPage);
    expect(shown.status()).toBe(200);
    expect(await shown.text()).toContain(title);
    // The photo went to eBay's picture service, and the specifics with the item.
    const item = await simulator.inventoryItem(sku);
    expect(item?.imageUrls).toHaveLength(1);
    expect(item?.imageUrls[0]?.startsWith(`${simulator.origin}/images/`)).toBe(true);
    expect(item?.aspects).toEqual({ Brand: ["Apple"], Model: ["Apple iPhone 13"] });
    expect(item?.condition).toBe("USED_EXCELLENT");

    await page.getByRole("group", { name: "Listing actions" }).getByRole("button", { name: "Change Price" }).click();
    const reprice = page.getByRole("dialog", { name: "Change Price" });
    await reprice.getByLabel("New Price").fill("399.99");
    await reprice.getByRole("button", { name: "Change Price" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect.poll(async () => (await simulator.offer(sku))?.price, { timeout: A_FEW_POLLS_MS }).toBe("399.99");
    await page.reload();
    await expect(line).toHaveText("View on eBay", { timeout: A_FEW_POLLS_MS });
    await expect(page.getByRole("list", { name: "Events" }).getByRole("listitem").last()).toContainText(
      /Price changed on eBay to \$?399\.99/,
    );
    expect((await simulator.state()).offers).toHaveLength(1);
  });

  test("an eBay sale shows within a few polls: the listing sold to the buyer, the Mercari copy ended and a task to end it there", async ({
    page,
    request,
    simulator,
    ebayService,
  }) => {
    await connectEbay(ebayService.origin);
    const title = `Apple iPhone 13 Pro ${nextTag()}`;
    const listing = await settledOnEbay(request, (await phoneOnEbay(request, title)).id);
    const copy = await mercariCopy(request, listing);

    await showListings(page, listing.pwid);
    await expect(cards(page)).toHaveCount(2);
    await expect(activityLink(page)).toHaveAccessibleName("Activity");

    const order = await simulator.createOrder({ sku: skuOf(listing.id), buyer: "pw_sim_buyer", price: "389.00" });
    await expect.poll(async () => (await stored(request, listing.id)).status, { timeout: A_FEW_POLLS_MS }).toBe("SOLD");
    // The screen shows it as it opens (the sidebar's count is asked for as the window opens, then every 30 s).
    await page.reload();
    await expect(statusOf(onMarketplace(page, "eBay"))).toHaveText("Sold");
    await expect(statusOf(onMarketplace(page, "Mercari"))).toHaveText("Ended");
    await expect(activityLink(page)).toHaveAccessibleName("Activity, 1 open task");
    await expect(activityLink(page).locator("[data-slot=nav-count]")).toHaveText("1");

    const sold = await stored(request, listing.id);
    expect(sold).toMatchObject({ status: "SOLD", soldTo: "pw_sim_buyer", soldPrice: 389 });
    expect((await stored(request, copy.id)).status).toBe("ENDED");
    expect((await simulator.state()).orders.map((o) => o.orderId)).toEqual([order.orderId]);

    await page.goto(`/listings/${listing.id}`);
    await expect(page.getByText("Sold for", { exact: true }).locator("xpath=following-sibling::dd[1]")).toHaveText("$389.00");
    await expect(page.getByText("Buyer", { exact: true }).locator("xpath=following-sibling::dd[1]")).toHaveText("pw_sim_buyer");
    await expect(page.getByRole("region", { name: "Other Marketplaces" }).getByRole("link", { name: "Mercari listing" })).toContainText(
      "Ended",
    );

    await activityLink(page).click();
    await expect(page).toHaveURL(/\/activity$/);
    const tasks = page.getByRole("region", { name: "Tasks" });
    const task = tasks.getByRole("listitem").filter({ hasText: "End this listing on Mercari" });
    await expect(task).toHaveCount(1);
    await expect(task.getByRole("link", { name: title })).toHaveAttribute("href", `/listings/${copy.id}`);
    await expect(task.getByRole("link", { name: /^Open Mercari/ })).toHaveAttribute("href", /^https:\/\/www\.mercari\.com\//);
    await task.getByRole("button", { name: "Mark done" }).click();
    await expect(tasks).toContainText("Nothing to do by hand.");
    await expect(activityLink(page)).toHaveAccessibleName("Activity");
    await expect(activityLink(page).locator("[data-slot=nav-count]")).toHaveCount(0);
    expect((await (await request.get("/api/tasks")).json()).tasks).toEqual([]);
  });

  test("an eBay order for an item already sold by hand raises the double-sale alert on every screen until dismissed", async ({
    page,
    request,
    simulator,
    ebayService,
  }) => {
    await connectEbay(ebayService.origin);
    const listing = await settledOnEbay(request, (await phoneOnEbay(request, `Apple iPhone 12 mini ${nextTag()}`)).id);
    const copy = await mercariCopy(request, listing);
    // eBay does not take the end of the listing for a while, so its buyer can still order.
    await simulator.addFault({ kind: "SERVER_ERROR", pathPrefix: "/sell/inventory/v1/offer/", count: 5 });

    await showListings(page, listing.pwid);
    page.once("dialog", (question) => void question.accept("300"));
    await choose(page, onMarketplace(page, "Mercari"), "Mark as Sold");
    await expect(statusOf(onMarketplace(page, "Mercari"))).toHaveText("Sold");
    await expect(statusOf(onMarketplace(page, "eBay"))).toHaveText("Ended");
    await expect
      .poll(async () => {
        const { operations } = await (await request.get("/api/operations?state=PENDING")).json();
        return operations.find((o: { action: string; attempts: number }) => o.action === "END")?.attempts ?? 0;
      }, { timeout: A_FEW_POLLS_MS })
      .toBeGreaterThan(0);
    expect((await simulator.offer(skuOf(listing.id)))?.listingStatus).toBe("ACTIVE");

    const order = await simulator.createOrder({ sku: skuOf(listing.id), buyer: "second_buyer" });
    await expect(async () => {
      await page.reload();
      await expect(banner(page)).toBeVisible({ timeout: 1_000 });
    }).toPass({ timeout: A_FEW_POLLS_MS, intervals: [500] });
    const { listingId: mercariReference } = await stored(request, copy.id);
    for (const sale of [`a sale marked on Mercari (${mercariReference})`, `order ${order.orderId} on eBay`]) {
      await expect(banner(page)).toContainText(sale);
    }
    await expect(banner(page)).toContainText("This item sold twice");
    await expect(banner(page).getByRole("link", { name: "Mercari listing (Sold)" })).toBeVisible();
    // The first sale stands: the eBay listing stays ended, not sold a second time.
    expect((await stored(request, listing.id)).status).toBe("ENDED");

    await page.getByTestId("desktop-sidebar").getByRole("link", { name: "Dashboard" }).click();
    await expect(page).toHaveURL(/\/$/);
    await expect(banner(page)).toContainText(`order ${order.orderId} on eBay`);
    await page.goto("/settings");
    await expect(banner(page)).toContainText(`order ${order.orderId} on eBay`);

    await banner(page).getByRole("button", { name: "Dismiss" }).click();
    await expect(banner(page)).toHaveCount(0);
    await page.goto("/listings");
    await expect(page.getByRole("heading", { level: 1, name: "Listings" })).toBeVisible();
    await expect(banner(page)).toHaveCount(0);
    expect((await (await request.get("/api/alerts")).json()).alerts).toEqual([]);
  });
});

test.describe("a publish eBay refuses", () => {
  test("shows eBay's reason on the listing, and Retry sends it again once the seller has given what was missing", async ({
    page,
    request,
    simulator,
    ebayService,
  }) => {
    await connectEbay(ebayService.origin);
    // Published through the API, the category without its required specifics goes to eBay as it is.
    const title = `Samsung Galaxy S23 phone ${nextTag()}`;
    const listing = await phoneOnEbay(request, title, { itemSpecifics: null });
    const reason = "Brand is required for this category. Model is required for this category.";
    expect((await settledOnEbay(request, listing.id, "FAILED")).syncError).toBe(reason);

    await showListings(page, listing.pwid);
    const listed = card(page, title);
    await expect(syncLine(listed)).toContainText(`Failed on eBay: ${reason}`);
    // Retried as it is, eBay refuses it again, for the same reason. (The pointer
    // comes over the card first, as a person's does: the lifted card holds its
    // controls above the link to its details.)
    await listed.hover();
    await syncLine(listed).getByRole("button", { name: "Retry" }).click();
    await expect.poll(async () => (await simulator.state()).operations["publishOffer"]?.requests, { timeout: A_FEW_POLLS_MS }).toBe(2);
    expect((await settledOnEbay(request, listing.id, "FAILED")).syncError).toBe(reason);
    expect((await simulator.offer(skuOf(listing.id)))?.status).toBe("UNPUBLISHED");

    const patched = await request.patch(`/api/listings/${listing.id}`, {
      data: { itemSpecifics: { Brand: "Samsung", Model: "Samsung Galaxy S23" } },
    });
    expect(patched.status()).toBe(200);
    await page.reload();
    await card(page, title).hover();
    await syncLine(card(page, title)).getByRole("button", { name: "Retry" }).click();
    await expect(notices(page).last()).toHaveText(`Sending "${title}" to eBay again`);
    await expect(async () => {
      await page.reload();
      await expect(syncLine(card(page, title))).toHaveText("View on eBay", { timeout: 1_000 });
    }).toPass({ timeout: A_FEW_POLLS_MS, intervals: [500] });
    expect(await simulator.offer(skuOf(listing.id))).toMatchObject({ status: "PUBLISHED", listingStatus: "ACTIVE" });
    expect((await simulator.state()).offers).toHaveLength(1);
  });

  test("a condition the category does not take fails on eBay; fixed in Edit Listing, Retry in Activity lists it", async ({
    page,
    request,
    simulator,
    ebayService,
  }) => {
    await connectEbay(ebayService.origin);
    // eBay lists no used phone in "Good" condition: its phones take new, open box, like new or for parts.
    const title = `Google Pixel 7 phone ${nextTag()}`;
    const listing = await phoneOnEbay(request, title, { condition: "GOOD", itemSpecifics: { Brand: "Google", Model: "Pixel 7" } });
    const failed = await settledOnEbay(request, listing.id, "FAILED");
    expect(failed.syncError).toContain("USED_GOOD");

    await page.goto("/activity");
    const failures = page.getByRole("region", { name: "Failed" });
    const step = failures.getByRole("listitem").filter({ hasText: "Publish on eBay" });
    await expect(step).toHaveCount(1);
    await expect(step.getByRole("link", { name: title })).toBeVisible();
    await expect(step).toContainText(failed.syncError!);

    await showListings(page, listing.pwid);
    await expect(syncLine(card(page, title))).toContainText("Failed on eBay:");
    await choose(page, card(page, title), "Edit Listing");
    const edit = page.getByRole("dialog", { name: "Edit Listing" });
    await edit.getByLabel("Condition").selectOption({ label: "Like New" });
    await edit.getByRole("button", { name: "Save Changes" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);

    await page.getByTestId("desktop-sidebar").getByRole("link", { name: /^Activity/ }).click();
    await step.getByRole("button", { name: "Retry" }).click();
    await expect(failures).toContainText("Nothing failed.");
    await expect.poll(async () => (await stored(request, listing.id)).syncState, { timeout: A_FEW_POLLS_MS }).toBe("SYNCED");
    expect(await simulator.inventoryItem(skuOf(listing.id))).toMatchObject({ condition: "USED_EXCELLENT" });
    expect((await simulator.offer(skuOf(listing.id)))?.status).toBe("PUBLISHED");
  });
});
