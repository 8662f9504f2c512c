import type { APIRequestContext, Locator, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";
import { startService } from "../support/service";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

type Listing = { id: string; pwid: string; title: string; price: number; status: string; marketplace: string };
type Status = "DRAFT" | "ACTIVE" | "ENDED" | "RELISTED" | "SOLD";

let serial = 0;
const nextTag = () => `${process.pid}m${++serial}`;

const JSON_HEADERS = { "Content-Type": "application/json" };

/** A listing of this test's own, walked through the service's life cycle to `status`. */
async function createListing(
  request: APIRequestContext,
  options: { status?: Status; marketplace?: string; pwid?: string; title?: string; price?: number; description?: string } = {},
): Promise<Listing> {
  const tag = nextTag();
  const response = await request.post("/api/listings", {
    data: {
      title: options.title ?? `Managed ${tag} Turntable`,
      pwid: options.pwid ?? `PWIDM${tag}`,
      marketplace: options.marketplace ?? "EBAY",
      condition: "GOOD",
      price: options.price ?? 120,
      ...(options.description ? { description: options.description } : {}),
    },
  });
  expect(response.status()).toBe(201);
  let listing: Listing = await response.json();
  const step = async (path: string, data?: object) => {
    const answer = await request.post(`/api/listings/${listing.id}/${path}`, { headers: JSON_HEADERS, data });
    expect(answer.ok(), await answer.text()).toBe(true);
    listing = await answer.json();
  };
  const status = options.status ?? "DRAFT";
  if (status !== "DRAFT") await step("publish");
  if (status === "ENDED" || status === "RELISTED") await step("end");
  if (status === "RELISTED") await step("relist");
  if (status === "SOLD") await step("sold", { soldPrice: 100 });
  return listing;
}

const cards = (page: Page) => page.locator("[data-slot=listing-card]");
const cardTitles = (page: Page) => cards(page).locator("h3");
const search = (page: Page) => page.getByRole("textbox", { name: "Search listings" });
const notices = (page: Page) => page.locator("[data-slot=notice-stack] [role=status]");
const main = (page: Page) => page.locator("main");
const createDialog = (page: Page) => page.getByRole("dialog", { name: "Create New Listing" });

async function loaded(page: Page) {
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
}

async function tiles(page: Page): Promise<Record<string, number>> {
  // The screen arrives as a chunk of its own, after the page's load event.
  await expect(page.locator("[data-slot=count-tile]").first()).toBeVisible();
  await loaded(page);
  const figures: Record<string, number> = {};
  for (const tile of await page.locator("[data-slot=count-tile]").all()) {
    const [label, count] = await tile.locator("p").allTextContents();
    figures[label] = Number(count);
  }
  return figures;
}

async function showOnly(page: Page, text: string) {
  await page.goto("/listings");
  await loaded(page);
  await search(page).fill(text);
}

function onMarketplace(page: Page, label: string): Locator {
  return cards(page).filter({ has: page.locator("[data-slot=marketplace-badge]", { hasText: label }) });
}

function card(page: Page, title: string): Locator {
  return cards(page).filter({ has: page.getByRole("heading", { level: 3, name: title, exact: true }) });
}

async function menuEntries(page: Page, title: string): Promise<string[]> {
  await card(page, title).getByRole("button", { name: "Listing actions" }).click();
  const menu = page.getByRole("menu");
  await expect(menu).toBeVisible();
  const entries = (await menu.getByRole("menuitem").allTextContents()).map((text) => text.trim());
  await card(page, title).getByRole("button", { name: "Listing actions" }).click();
  await expect(page.getByRole("menu")).toHaveCount(0);
  return entries;
}

async function choose(page: Page, title: string | Locator, entry: string) {
  // A menu closed a moment ago keeps its element while it fades out; wait for
  // it to go, so that the entry found is the one of the menu opened here.
  await expect(page.getByRole("menu")).toHaveCount(0);
  await (typeof title === "string" ? card(page, title) : title).getByRole("button", { name: "Listing actions" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: entry }).click();
}

/** The requests that change data, as "METHOD path body". */
function writes(page: Page): string[] {
  const seen: string[] = [];
  page.on("request", (request) => {
    if (request.method() === "GET") return;
    seen.push(`${request.method()} ${new URL(request.url()).pathname} ${request.postData() ?? ""}`.trim());
  });
  return seen;
}

async function fillCreateForm(dialog: Locator, values: { title: string; marketplace?: string; price: string; pwid: string }) {
  await dialog.getByLabel("Title").fill(values.title);
  if (values.marketplace) await dialog.getByLabel("Marketplace").selectOption({ label: values.marketplace });
  await dialog.getByLabel("Price").fill(values.price);
  await dialog.getByLabel("PWID").fill(values.pwid);
}

test.describe("creating a listing", () => {
  test("each invalid field shows its message under it and nothing is sent", async ({ page }) => {
    const sent = writes(page);
    await page.goto("/listings");
    await loaded(page);
    const valid = { title: "Valid title", price: "10", pwid: "PWID1" };
    const cases: [string, Partial<typeof valid>, string][] = [
      ["Title", { title: "" }, "Title is required"],
      ["Title", { title: "x".repeat(81) }, "Title must be at most 80 characters"],
      ["Price", { price: "" }, "Price is required"],
      ["Price", { price: "0" }, "Price must be greater than 0"],
      ["Price", { price: "-3" }, "Price must be greater than 0"],
      ["Price", { price: "4.999" }, "Price can have at most two decimals"],
      ["PWID", { pwid: "   " }, "PWID is required"],
    ];
    for (const [field, change, message] of cases) {
      await page.getByRole("button", { name: "New Listing" }).click();
      const dialog = createDialog(page);
      await fillCreateForm(dialog, { ...valid, ...change });
      await dialog.getByRole("button", { name: "Create Listing" }).click();
      await expect(dialog.getByLabel(field)).toHaveAccessibleDescription(message);
      await expect(dialog.getByText(message)).toBeVisible();
      await expect(dialog.getByLabel(field)).toBeFocused();
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await expect(page.getByRole("dialog")).toHaveCount(0);
    }
    expect(sent).toEqual([]);
  });

  test("a valid listing is created and shown first, in the tiles, without a reload", async ({ page }) => {
    const tag = nextTag();
    await page.goto("/listings");
    const before = await tiles(page);
    const loads: string[] = [];
    page.on("request", (r) => r.method() === "GET" && new URL(r.url()).pathname === "/api/listings" && loads.push(r.url()));

    await page.getByRole("button", { name: "New Listing" }).click();
    const dialog = createDialog(page);
    await fillCreateForm(dialog, { title: `Created ${tag} Amplifier`, marketplace: "Mercari", price: "89.50", pwid: `PWIDC${tag}` });
    await dialog.getByLabel("Description").fill("Walnut case.\nBoth channels work.");
    await dialog.getByRole("button", { name: "Create Listing" }).click();

    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(cardTitles(page).first()).toHaveText(`Created ${tag} Amplifier`);
    await expect(card(page, `Created ${tag} Amplifier`).locator("[data-slot=status-badge]")).toHaveText("Draft");
    expect(await tiles(page)).toEqual({ ...before, Total: before.Total + 1, Drafts: before.Drafts + 1 });
    await expect(notices(page)).toHaveText([`Created "Created ${tag} Amplifier" as a draft.`]);
    expect(loads).toEqual([]);

    // The description went with it, and the details show it.
    await choose(page, `Created ${tag} Amplifier`, "View Details");
    await expect(page.getByRole("region", { name: "Description" })).toContainText("Walnut case.\nBoth channels work.");
  });

  test("a pallet typed in is stored, shown on the details, changed and removed by an edit", async ({ page, request }) => {
    const tag = nextTag();
    const title = `Pallet ${tag} Receiver`;
    const sent = writes(page);
    await page.goto("/listings");
    await loaded(page);
    await page.getByRole("button", { name: "New Listing" }).click();
    const dialog = createDialog(page);
    await fillCreateForm(dialog, { title, price: "45", pwid: `PWIDP${tag}` });
    await dialog.getByLabel("Pallet").fill("x".repeat(65));
    await dialog.getByRole("button", { name: "Create Listing" }).click();
    await expect(dialog.getByLabel("Pallet")).toHaveAccessibleDescription("Pallet must be at most 64 characters");
    await expect(dialog.getByLabel("Pallet")).toBeFocused();
    expect(sent).toEqual([]);
    await dialog.getByLabel("Pallet").fill("  PAL-2026-07  ");
    await dialog.getByRole("button", { name: "Create Listing" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    expect(JSON.parse(sent[0].replace(/^POST \/api\/listings /, ""))).toMatchObject({ title, internalPalletId: "PAL-2026-07" });

    await choose(page, title, "View Details");
    const details = page.getByRole("region", { name: "Details" });
    const pallet = details.locator("dt", { hasText: "Pallet" }).locator("+ dd");
    await expect(pallet).toHaveText("PAL-2026-07");
    const [created] = await (await request.get(`/api/listings?pwid=PWIDP${tag}`)).json();

    const edit = async (value: string) => {
      await page.getByRole("group", { name: "Listing actions" }).getByRole("button", { name: "Edit Listing" }).click();
      const editing = page.getByRole("dialog", { name: "Edit Listing" });
      await editing.getByLabel("Pallet").fill(value);
      await editing.getByRole("button", { name: "Save Changes" }).click();
      await expect(page.getByRole("dialog")).toHaveCount(0);
    };
    await edit("PAL-2026-08");
    await expect(pallet).toHaveText("PAL-2026-08");
    await edit("");
    await expect(details.locator("dt", { hasText: "Pallet" })).toHaveCount(0);
    expect(sent.slice(1)).toEqual([
      `PATCH /api/listings/${created.id} {"internalPalletId":"PAL-2026-08"}`,
      `PATCH /api/listings/${created.id} {"internalPalletId":null}`,
    ]);
    const stored = await (await request.get(`/api/listings/${created.id}`)).json();
    expect(stored.internalPalletId).toBeUndefined();
  });

  test("a service refusal shows inside the dialog and keeps every value (request altered on its way)", async ({ page }) => {
    // The form refuses everything this service would refuse, so the request is
    // altered on its way, as a service with stricter rules would see it.
    await page.route("**/api/listings", async (route) => {
      if (route.request().method() !== "POST") return route.continue();
      await route.continue({ postData: JSON.stringify({ ...route.request().postDataJSON(), price: -1 }) });
    });
    await page.goto("/listings");
    await loaded(page);
    await page.getByRole("button", { name: "New Listing" }).click();
    const dialog = createDialog(page);
    await fillCreateForm(dialog, { title: "Refused lamp", marketplace: "Amazon", price: "12.5", pwid: "PWIDREFUSED" });
    await dialog.getByLabel("Condition").selectOption({ label: "Like New" });
    await dialog.getByRole("button", { name: "Create Listing" }).click();

    await expect(dialog.getByRole("alert")).toHaveText("price must be a finite number >= 0");
    await expect(dialog.getByLabel("Title")).toHaveValue("Refused lamp");
    await expect(dialog.getByLabel("Marketplace")).toHaveValue("AMAZON");
    await expect(dialog.getByLabel("Price")).toHaveValue("12.5");
    await expect(dialog.getByLabel("Condition")).toHaveValue("LIKE_NEW");
    await expect(dialog.getByLabel("PWID")).toHaveValue("PWIDREFUSED");
    await expect(dialog.getByRole("button", { name: "Create Listing" })).toBeEnabled();
  });
});

test("the Dashboard's New Listing opens the same dialog and creates the listing", async ({ page, request }) => {
  const tag = nextTag();
  await page.goto("/");
  await page.getByRole("button", { name: "New Listing" }).click();
  const dialog = createDialog(page);
  await dialog.getByRole("button", { name: "Create Listing" }).click();
  await expect(dialog.getByLabel("Title")).toHaveAccessibleDescription("Title is required");
  await fillCreateForm(dialog, { title: `Dashboard ${tag} Speaker`, marketplace: "Shopify", price: "60", pwid: `PWIDD${tag}` });
  await dialog.getByRole("button", { name: "Create Listing" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await expect(notices(page)).toHaveText([`Created "Dashboard ${tag} Speaker" as a draft.`]);
  const stored = await (await request.get(`/api/listings?pwid=PWIDD${tag}`)).json();
  expect(stored).toMatchObject([{ title: `Dashboard ${tag} Speaker`, marketplace: "SHOPIFY", status: "DRAFT", price: 60 }]);
});

test.describe("a listing's details", () => {
  test("open by deep link; an unknown id says so and leads back", async ({ page, request }) => {
    const listing = await createListing(request, { status: "ACTIVE" });
    await page.goto(`/listings/${listing.id}`);
    await expect(page.getByRole("heading", { level: 1, name: listing.title })).toBeVisible();
    await expect(page.getByRole("region", { name: "Details" }).getByText("Good")).toBeVisible();
    await expect(page.getByText(`${listing.pwid}`, { exact: false }).first()).toBeVisible();
    // The sidebar keeps "Listings" lit on its sub-path.
    await expect(page.getByRole("link", { name: "Listings" }).first()).toHaveAttribute("aria-current", "page");

    await page.goto("/listings/999999");
    await expect(page.getByRole("heading", { name: "Listing not found" })).toBeVisible();
    await page.getByRole("button", { name: "Back to Listings" }).click();
    await expect(page).toHaveURL(/\/listings$/);
    await loaded(page);
  });

  test("Back returns to the list with its search, filters, view and scroll position", async ({ page }) => {
    // A store of its own: the worker's other tests end and sell its listings
    // (a bulk end of every visible one among them), which can leave too few
    // active ones to scroll through.
    const own = await startService();
    try {
      await page.goto(`${own.origin}/listings`);
      await loaded(page);
      await page.getByRole("button", { name: "Table" }).click();
      await page.getByRole("button", { name: "Filters", exact: true }).click();
      await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Active" });
      await loaded(page);
      await search(page).fill("e");
      const rows = page.locator("tbody tr:not([aria-hidden])");
      await expect(rows.first()).toBeVisible();
      const scrollTop = () => main(page).evaluate((element) => element.scrollTop);
      // Row heights are fractional, so the browser may round a place either
      // way: where the test scrolls to, and where the list puts its scroller back.
      const offBy = (place: number) => async () => Math.abs((await scrollTop()) - place);
      await main(page).evaluate((element) => element.scrollTo({ top: 900, behavior: "instant" }));
      await expect.poll(offBy(900)).toBeLessThanOrEqual(1);
      /** Opens the details of a row wholly in view, so that the click scrolls nothing. */
      const openRowInView = async () => {
        const height = page.viewportSize()!.height;
        // The windowed table draws the rows of a new scroll position a frame or two later.
        let chosen: Locator | undefined;
        await expect(async () => {
          chosen = undefined;
          for (const candidate of await rows.all()) {
            const box = await candidate.boundingBox();
            if (!box || box.y < 300 || box.y + box.height > height - 100) continue;
            chosen = candidate;
            break;
          }
          expect(chosen, "a row wholly in view").toBeDefined();
        }).toPass({ timeout: 5_000 });
        const title = (await chosen!.locator("td:first-child p:first-child").textContent())!;
        await chosen!.getByRole("button", { name: "Listing actions" }).click();
        // Where the user is when leaving: rows that the search dropped a moment
        // ago may still be giving their place back, so this can be less than
        // where the test scrolled to.
        const leftAt = await scrollTop();
        expect(leftAt).toBeGreaterThan(500);
        await page.getByRole("menu").getByRole("menuitem", { name: "View Details" }).click();
        await expect(page).toHaveURL(/\/listings\/[^/]+$/);
        await expect(page.getByRole("heading", { level: 1, name: title })).toBeVisible();
        return leftAt;
      };

      let leftAt = await openRowInView();
      await page.getByRole("button", { name: "Back to Listings" }).click();
      await expect(page).toHaveURL(/\/listings$/);
      await loaded(page);
      await expect(search(page)).toHaveValue("e");
      await expect(page.getByRole("combobox", { name: "Status" })).toHaveValue("ACTIVE");
      await expect(page.getByRole("columnheader", { name: "Actions" })).toBeVisible();
      await expect.poll(offBy(leftAt)).toBeLessThanOrEqual(1);

      // The browser's own Back does the same, from another place in the list.
      await main(page).evaluate((element) => element.scrollTo({ top: 1500, behavior: "instant" }));
      await expect.poll(offBy(1500)).toBeLessThanOrEqual(1);
      leftAt = await openRowInView();
      await page.goBack();
      await loaded(page);
      await expect(search(page)).toHaveValue("e");
      await expect.poll(offBy(leftAt)).toBeLessThanOrEqual(1);
    } finally {
      await own.stop();
    }
  });
});

test.describe("editing and the life cycle", () => {
  test("edit sends only the changed members; a sold listing's price is read-only", async ({ page, request }) => {
    const listing = await createListing(request);
    const sold = await createListing(request, { status: "SOLD" });
    const sent = writes(page);
    await showOnly(page, listing.pwid);
    await choose(page, listing.title, "Edit Listing");
    const dialog = page.getByRole("dialog", { name: "Edit Listing" });
    await expect(dialog.getByLabel("Title")).toHaveValue(listing.title);
    await expect(dialog.getByLabel("Price")).toHaveValue("120");
    await dialog.getByLabel("Title").fill(`${listing.title} Mk II`);
    await dialog.getByLabel("Condition").selectOption({ label: "Very Good" });
    await dialog.getByRole("button", { name: "Save Changes" }).click();

    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(cardTitles(page)).toHaveText([`${listing.title} Mk II`]);
    expect(sent).toEqual([`PATCH /api/listings/${listing.id} {"title":"${listing.title} Mk II","condition":"VERY_GOOD"}`]);
    const stored = await (await request.get(`/api/listings/${listing.id}`)).json();
    expect(stored).toMatchObject({ title: `${listing.title} Mk II`, condition: "VERY_GOOD", price: 120 });

    await search(page).fill(sold.pwid);
    await choose(page, sold.title, "Edit Listing");
    const price = page.getByRole("dialog", { name: "Edit Listing" }).getByLabel("Price");
    await expect(price).toHaveAttribute("readonly", "");
    await expect(price).toHaveAccessibleDescription("This listing has sold, so its price can no longer change.");
  });

  test("each life-cycle entry is offered only where the status allows it, and each answer shows at once", async ({ page, request }) => {
    const pwid = `PWIDL${nextTag()}`;
    const made: Record<Status, Listing> = {} as Record<Status, Listing>;
    const marketplaces: Record<Status, string> = { DRAFT: "EBAY", ACTIVE: "AMAZON", ENDED: "WHATNOT", RELISTED: "MERCARI", SOLD: "SHOPIFY" };
    // A sale ends the item's other live listings, so the sold one is an item of its own.
    for (const status of ["DRAFT", "ACTIVE", "ENDED", "RELISTED", "SOLD"] as const) {
      const own = status === "SOLD" ? `${pwid}S` : pwid;
      made[status] = await createListing(request, { status, pwid: own, marketplace: marketplaces[status], title: `Cycle ${status} ${pwid}` });
    }
    await showOnly(page, pwid);
    await expect(cardTitles(page)).toHaveCount(5);
    const head = ["View Details", "Edit Listing"];
    const tail = ["Change Price", "List on Other Marketplaces"];
    expect(await menuEntries(page, made.DRAFT.title)).toEqual([...head, "Publish", ...tail, "Delete"]);
    expect(await menuEntries(page, made.ACTIVE.title)).toEqual([...head, "End Listing", ...tail, "Mark as Sold", "Delete"]);
    expect(await menuEntries(page, made.ENDED.title)).toEqual([...head, "Publish", "Relist", ...tail, "Delete"]);
    expect(await menuEntries(page, made.RELISTED.title)).toEqual([...head, "End Listing", ...tail, "Delete"]);
    expect(await menuEntries(page, made.SOLD.title)).toEqual([...head, "Delete"]);

    const status = (title: string) => card(page, title).locator("[data-slot=status-badge]");
    await choose(page, made.DRAFT.title, "Publish");
    await expect(status(made.DRAFT.title)).toHaveText("Active");
    await choose(page, made.ACTIVE.title, "End Listing");
    await expect(status(made.ACTIVE.title)).toHaveText("Ended");
    await choose(page, made.ENDED.title, "Relist");
    await expect(status(made.ENDED.title)).toHaveText("Relisted");
    expect(await menuEntries(page, made.ENDED.title)).toEqual([...head, "End Listing", ...tail, "Delete"]);

    await choose(page, made.RELISTED.title, "Change Price");
    const dialog = page.getByRole("dialog", { name: "Change Price" });
    await dialog.getByLabel("New Price").fill("99.99");
    await dialog.getByLabel("Reason (optional)").fill("Slow seller");
    await dialog.getByRole("button", { name: "Change Price" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(card(page, made.RELISTED.title).getByText("$99.99")).toBeVisible();

    // The same listing moved on elsewhere: the service's reason shows and the card follows.
    await request.post(`/api/listings/${made.DRAFT.id}/end`, { headers: JSON_HEADERS });
    await choose(page, made.DRAFT.title, "End Listing");
    await expect(notices(page).last()).toContainText("cannot be ended");
    await expect(status(made.DRAFT.title)).toHaveText("Ended");
  });
});

test.describe("a double click on the details view's actions", () => {
  // [button, status before, operation, status after, notice]; each twice: answered
  // at once (the second click meets what took the button's place) and held until
  // after the second click (it meets the button still waiting for its answer).
  const cases = [
    ["Publish", "DRAFT", "publish", "Active", "Published"],
    ["End Listing", "ACTIVE", "end", "Ended", "Ended"],
    ["Relist", "ENDED", "relist", "Relisted", "Relisted"],
    ["Mark as Sold", "ACTIVE", "sold", "Sold", undefined],
  ] as const;
  for (const held of [false, true]) {
    for (const [button, before, operation, after, notice] of cases) {
      test(`${button} at a person's pace runs once${held ? ", its answer held until the second click" : ""}`, async ({ page, request }) => {
        const listing = await createListing(request, { status: before });
        const actions = new RegExp(`^/api/listings/${listing.id}/(publish|end|relist|sold)$`);
        const posted: string[] = [];
        page.on("request", (sent) => {
          const path = new URL(sent.url()).pathname;
          if (sent.method() === "POST" && actions.test(path)) posted.push(path);
        });
        let prompts = 0;
        page.on("dialog", (question) => {
          prompts++;
          void question.accept("100");
        });
        let release = () => {};
        if (held) {
          const released = new Promise<void>((resolve) => (release = resolve));
          await page.route((url) => actions.test(url.pathname), async (route) => {
            await released;
            await route.continue();
          });
        }

        await page.goto(`/listings/${listing.id}`);
        const group = page.getByRole("group", { name: "Listing actions" });
        const pressed = group.getByRole("button", { name: button });
        await expect(pressed).toBeVisible();
        const box = (await pressed.boundingBox())!;
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        // A person's double click: the second press comes a moment after the first.
        await page.waitForTimeout(150);
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        release();

        await expect(page.locator("main header [data-slot=status-badge]")).toHaveText(after);
        await expect(page.getByRole("list", { name: "Events" })).toBeVisible();
        if (notice) await expect(notices(page)).toHaveText([`${notice} "${listing.title}"`]);
        expect(posted).toEqual([`/api/listings/${listing.id}/${operation}`]);
        expect(prompts).toBe(operation === "sold" ? 1 : 0);
        await expect(page.getByRole("dialog")).toHaveCount(0);
        const stored = await (await request.get(`/api/listings/${listing.id}`)).json();
        expect(stored.status).toBe(after.toUpperCase());
      });
    }
  }
});

test.describe("cross-listing and inventory sync", () => {
  test("cross-list a listing, publish the copies, sell one: the others show ENDED with a notice", async ({ page, request }) => {
    const listing = await createListing(request, { status: "ACTIVE", marketplace: "EBAY" });
    const other = await createListing(request, { status: "ACTIVE", marketplace: "AMAZON", pwid: listing.pwid });
    await showOnly(page, listing.pwid);
    await expect(cardTitles(page)).toHaveCount(2);

    await choose(page, onMarketplace(page, "eBay"), "List on Other Marketplaces");
    const dialog = page.getByRole("dialog", { name: "List on Other Marketplaces" });
    const box = (name: string) => dialog.getByRole("checkbox", { name, exact: true });
    await expect(box("eBay")).toBeDisabled();
    await expect(box("eBay")).toHaveAccessibleDescription("This listing's marketplace");
    await expect(box("Amazon")).toBeDisabled();
    await expect(box("Amazon")).toHaveAccessibleDescription("Already listed (Active)");
    await box("Mercari").check();
    await box("Facebook").check();
    await dialog.getByRole("button", { name: "Create Drafts" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(notices(page).last()).toHaveText("Created 2 drafts on Mercari, Facebook.");
    await expect(cardTitles(page)).toHaveCount(4);
    const badges = async () =>
      Object.fromEntries(
        await Promise.all(
          (await cards(page).all()).map(async (c) => [
            await c.locator("[data-slot=marketplace-badge]").textContent(),
            await c.locator("[data-slot=status-badge]").textContent(),
          ]),
        ),
      );
    expect(await badges()).toEqual({ eBay: "Active", Amazon: "Active", Mercari: "Draft", Facebook: "Draft" });

    // Publish the copies from the list.
    for (const marketplace of ["Mercari", "Facebook"]) {
      const copy = onMarketplace(page, marketplace);
      await choose(page, copy, "Publish");
      await expect(copy.locator("[data-slot=status-badge]")).toHaveText("Active");
    }

    page.once("dialog", (question) => question.accept("110"));
    await choose(page, onMarketplace(page, "eBay"), "Mark as Sold");
    await expect(notices(page).last()).toHaveText(/^Also ended 3 other listings of this item: (Amazon|Mercari|Facebook)(, (Amazon|Mercari|Facebook)){2}$/);
    expect(await badges()).toEqual({ eBay: "Sold", Amazon: "Ended", Mercari: "Ended", Facebook: "Ended" });
    const stored = await (await request.get(`/api/listings/${other.id}`)).json();
    expect(stored.status).toBe("ENDED");

    // The details view tells the same story.
    await choose(page, onMarketplace(page, "eBay"), "View Details");
    const others = page.getByRole("region", { name: "Other Marketplaces" });
    await expect(others.getByRole("link")).toHaveCount(3);
    for (const link of await others.getByRole("link").all()) await expect(link).toContainText("Ended");
    const events = page.getByRole("list", { name: "Events" });
    await expect(events.getByRole("listitem").filter({ hasText: "Cross-listed" })).toContainText("Mercari, Facebook");
    await expect(events.getByRole("listitem").filter({ hasText: "Sold" })).toContainText("$110.00");

    // Each copy's history names the listing it came from and the sale that ended it, by reference.
    const { listingId } = await (await request.get(`/api/listings/${listing.id}`)).json();
    await others.getByRole("link", { name: "Mercari listing" }).click();
    await expect(page.getByRole("list", { name: "Events" }).getByRole("listitem").first()).toContainText(`Cross-listed from ${listingId}`);
    const sale = page.getByRole("list", { name: "Events" }).getByRole("listitem").filter({ hasText: "Ended by inventory sync" });
    await expect(sale).toContainText(`Sold on eBay as ${listingId}`);
    await sale.getByRole("link", { name: listingId }).click();
    await expect(page).toHaveURL(new RegExp(`/listings/${listing.id}$`));
  });
});

test.describe("listing management screenshots", { tag: "@screenshots" }, () => {
  for (const [name, width] of [
    ["1280", 1280],
    ["900", 900],
  ] as const) {
    test(`dialogs and details at ${name}`, async ({ page, request }) => {
      await page.setViewportSize({ width, height: 800 });
      const shot = async (what: string) => {
        // Away from the fields, so no input glows under the pointer.
        await page.mouse.move(width - 4, 796);
        await settled(page);
        await page.screenshot({ path: `${repoRoot}/docs/screenshots/listing-${what}-${name}.png` });
      };
      const listing = await createListing(request, {
        status: "ACTIVE",
        title: "Sony WH-1000XM5 Wireless Headphones",
        description: "Black, with case and USB-C cable.\nTested: both drivers, noise cancelling and the microphone work.",
      });
      await createListing(request, { status: "ENDED", pwid: listing.pwid, marketplace: "AMAZON", title: listing.title });

      await page.goto("/listings");
      await loaded(page);
      await page.getByRole("button", { name: "New Listing" }).click();
      const dialog = createDialog(page);
      await dialog.getByLabel("Price").fill("12.345");
      await dialog.getByRole("button", { name: "Create Listing" }).click();
      await expect(dialog.getByText("PWID is required")).toBeVisible();
      await shot("create");
      await dialog.getByRole("button", { name: "Cancel" }).click();

      await search(page).fill(listing.pwid);
      const onEbay = onMarketplace(page, "eBay");
      await onEbay.getByRole("button", { name: "Listing actions" }).click();
      await expect(page.getByRole("menu")).toBeVisible();
      await shot("menu");
      await onEbay.getByRole("button", { name: "Listing actions" }).click();
      await expect(page.getByRole("menu")).toHaveCount(0);
      await choose(page, onEbay, "Edit Listing");
      await settled(page);
      await shot("edit");
      await page.getByRole("dialog").getByRole("button", { name: "Cancel" }).click();

      await choose(page, onEbay, "Change Price");
      await page.getByRole("dialog").getByLabel("Reason (optional)").fill("No offers after two weeks");
      await settled(page);
      await shot("change-price");
      await page.getByRole("dialog").getByRole("button", { name: "Cancel" }).click();

      await choose(page, onEbay, "List on Other Marketplaces");
      await page.getByRole("dialog").getByRole("checkbox", { name: "Mercari", exact: true }).check();
      await settled(page);
      await shot("cross-list");
      await page.getByRole("dialog").getByRole("button", { name: "Cancel" }).click();

      await choose(page, onEbay, "View Details");
      await expect(page.getByRole("heading", { level: 1, name: listing.title })).toBeVisible();
      await settled(page);
      await shot("details");
    });
  }
});
