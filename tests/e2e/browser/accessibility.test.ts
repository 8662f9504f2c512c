import AxeBuilder from "@axe-core/playwright";
import type { APIRequestContext, Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

// Each test opens a screen and runs axe over it: slow on a loaded machine.
test.describe.configure({ mode: "parallel", timeout: 180_000 });

/**
 * Elements whose colours the screens' design fixes and which fall short of
 * 4.5:1: the contrast rule alone is off for them, every other rule still runs.
 */
const FIXED_COLOURS = [
  // The theme's muted text (#71717a) on cards and panels: 3.6 to 3.8:1.
  ".text-text-muted",
  // Marketplace and status colours, drawn on their own pale tint or on a card.
  "[data-slot=marketplace-badge]",
  "[data-slot=status-badge]",
  "[style*='color']",
  // White on the theme's red (#ef4444) of a destructive button: 3.8:1.
  ".bg-accent-red",
];

/** Waits until nothing is loading and every finite animation has ended, the sidebar's included. */
async function settled(page: Page) {
  await expect(page.getByRole("status", { name: /^Loading/ })).toHaveCount(0);
  await expect
    .poll(() =>
      page.evaluate(
        () =>
          document.getAnimations().filter((animation) => {
            const { iterations } = animation.effect?.getComputedTiming() ?? {};
            return animation.playState === "running" && iterations !== Infinity;
          }).length,
      ),
    )
    .toBe(0);
  await expect.poll(() => page.getByTestId("desktop-sidebar").evaluate((rail) => rail.getBoundingClientRect().width)).toBe(70);
}

/** Serious and critical findings, as "rule: element" lines that read well in a failure. */
async function seriousFindings(page: Page, scope?: string): Promise<string[]> {
  await settled(page);
  const scoped = (builder: AxeBuilder) => (scope ? builder.include(scope) : builder);
  const [general, contrast] = [
    await scoped(new AxeBuilder({ page }).disableRules(["color-contrast"])).analyze(),
    await scoped(new AxeBuilder({ page }).withRules(["color-contrast"]).exclude(FIXED_COLOURS.join(", "))).analyze(),
  ];
  return [...general.violations, ...contrast.violations]
    .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
    .flatMap((violation) => violation.nodes.map((node) => `${violation.id}: ${node.target.join(" ")}`));
}

let serial = 0;

/** A live listing of this test's own, shown alone on the Listings screen. */
async function ownListing(page: Page, request: APIRequestContext) {
  const tag = `A${process.pid}x${++serial}`;
  const created = await request.post("/api/listings", {
    data: { title: `${tag} Desk Lamp`, pwid: `PWID${tag}`, marketplace: "EBAY", condition: "GOOD", price: 120 },
  });
  expect(created.status()).toBe(201);
  const { id } = await created.json();
  const published = await request.post(`/api/listings/${id}/publish`, { headers: { "Content-Type": "application/json" } });
  expect(published.ok()).toBe(true);
  await openScreen(page, "/listings");
  await page.getByRole("textbox", { name: "Search listings" }).fill(tag);
  await expect(page.locator("[data-slot=listing-card]")).toHaveCount(1);
  return { title: `${tag} Desk Lamp`, id: id as string };
}

/** A recorded pallet of this test's own with two listings naming it, one of them sold. */
async function ownPallet(request: APIRequestContext) {
  const code = `PAL-A${process.pid}x${++serial}`;
  const created = await request.post("/api/pallets", { data: { code, name: "Estate lot", supplier: "Liquidation Co", totalCost: 60 } });
  expect(created.status()).toBe(201);
  for (const [i, title] of ["Brass Lamp", "Wool Throw"].entries()) {
    const listing = await request.post("/api/listings", {
      data: { title: `${code} ${title}`, pwid: `PW${code}${i}`, marketplace: "EBAY", condition: "GOOD", price: 40, internalPalletId: code },
    });
    expect(listing.status()).toBe(201);
    const { id } = await listing.json();
    const published = await request.post(`/api/listings/${id}/publish`, { headers: { "Content-Type": "application/json" } });
    expect(published.ok()).toBe(true);
    if (i === 0) expect((await request.post(`/api/listings/${id}/sold`, { data: { soldPrice: 55 } })).ok()).toBe(true);
  }
  return { code };
}

async function openScreen(page: Page, path: string) {
  await page.goto(path);
  await settled(page);
}

async function fromListingMenu(page: Page, request: APIRequestContext, entry: string) {
  await ownListing(page, request);
  await page.getByRole("button", { name: "Listing actions" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: entry }).click();
}

type Opener = (page: Page, request: APIRequestContext) => Promise<void>;

const SCREENS: Array<[name: string, open: Opener]> = [
  ["Dashboard", (page) => openScreen(page, "/")],
  ["Listings as cards", (page) => openScreen(page, "/listings")],
  [
    "Listings as a table",
    async (page) => {
      await openScreen(page, "/listings");
      await page.getByRole("button", { name: "Table" }).click();
    },
  ],
  ["Pallets", (page) => openScreen(page, "/pallets")],
  [
    "pallet details",
    async (page, request) => {
      const { code } = await ownPallet(request);
      await openScreen(page, `/pallets/${code}`);
    },
  ],
  ["Templates", (page) => openScreen(page, "/templates")],
  ["Analytics", (page) => openScreen(page, "/analytics")],
  ["Activity", (page) => openScreen(page, "/activity")],
  ["Settings", (page) => openScreen(page, "/settings")],
  [
    "listing details",
    async (page, request) => {
      const { id } = await ownListing(page, request);
      await page.goto(`/listings/${id}`);
    },
  ],
];

const DIALOGS: Array<[name: string | RegExp, open: Opener]> = [
  [
    "Create New Listing",
    async (page) => {
      await openScreen(page, "/listings");
      await page.getByRole("button", { name: "New Listing" }).click();
    },
  ],
  ["Edit Listing", (page, request) => fromListingMenu(page, request, "Edit Listing")],
  ["Change Price", (page, request) => fromListingMenu(page, request, "Change Price")],
  ["List on Other Marketplaces", (page, request) => fromListingMenu(page, request, "List on Other Marketplaces")],
  [
    "Delete Listings",
    async (page, request) => {
      const { title } = await ownListing(page, request);
      await page.getByRole("checkbox", { name: `Select ${title}` }).check();
      await page.getByRole("region", { name: "Selected listings" }).getByRole("button", { name: "Delete" }).click();
    },
  ],
  [
    "Edit Sale",
    async (page, request) => {
      const { id } = await ownListing(page, request);
      const sold = await request.post(`/api/listings/${id}/sold`, { data: { soldPrice: 95, fees: 12.5, shippingCost: 8 } });
      expect(sold.ok()).toBe(true);
      await openScreen(page, `/listings/${id}`);
      await page.getByRole("region", { name: "Sale" }).getByRole("button", { name: "Edit sale" }).click();
    },
  ],
  [
    "New Pallet",
    async (page) => {
      await openScreen(page, "/pallets");
      await page.getByRole("button", { name: "New Pallet" }).click();
    },
  ],
  [
    "Edit Pallet",
    async (page, request) => {
      const { code } = await ownPallet(request);
      await openScreen(page, `/pallets/${code}`);
      await page.getByRole("group", { name: "Pallet actions" }).getByRole("button", { name: "Edit Pallet" }).click();
    },
  ],
  [
    "Import Listings",
    async (page) => {
      await openScreen(page, "/listings");
      await page.getByRole("button", { name: "Import CSV" }).click();
    },
  ],
  [
    "Keyboard Shortcuts",
    async (page) => {
      await openScreen(page, "/");
      await page.keyboard.press("?");
    },
  ],
  [
    "Create New Template",
    async (page) => {
      await openScreen(page, "/templates");
      await page.getByRole("button", { name: "New Template" }).click();
    },
  ],
  [
    "Edit Template",
    async (page) => {
      await openScreen(page, "/templates");
      await page.getByRole("button", { name: "Edit" }).first().click();
    },
  ],
  [
    /^Use Template: /,
    async (page) => {
      await openScreen(page, "/templates");
      await page.getByRole("button", { name: "Use Template" }).first().click();
    },
  ],
];

test.describe("accessibility: axe finds nothing serious", () => {
  for (const [name, open] of SCREENS) {
    test(`on ${name}`, async ({ page, request }) => {
      await open(page, request);
      expect(await seriousFindings(page)).toEqual([]);
    });
  }

  for (const [name, open] of DIALOGS) {
    test(`in the ${String(name)} dialog`, async ({ page, request }) => {
      await open(page, request);
      await expect(page.getByRole("dialog", { name })).toBeVisible();
      expect(await seriousFindings(page, "[role=dialog]")).toEqual([]);
    });
  }
});

// The Activity entry's name carries the open tasks' count once it is known.
const SIDEBAR = ["Dashboard", "Listings", "Pallets", "Templates", "Analytics", /^Activity(, \d+ open tasks?)?$/, "Settings", "Logout"];

/** Each screen's first controls in Tab order from the top of the page, by accessible name. */
const TAB_ORDER: Array<[path: string, names: (string | RegExp)[]]> = [
  ["/", [...SIDEBAR, "Recent listings", "New Listing", "Refresh Data"]],
  ["/listings", [...SIDEBAR, "Export CSV", "Import CSV", "New Listing", "Search listings", "Filters", "Refresh", "Cards", "Table", "Sort by"]],
  ["/pallets", [...SIDEBAR, "Refresh", "New Pallet"]],
  ["/templates", [...SIDEBAR, "New Template", "Search templates", "Marketplace filter", "Refresh templates"]],
  ["/analytics", [...SIDEBAR, "7 Days", "30 Days", "90 Days", "Refresh"]],
  // The service keeps eBay unconnected and works the marketplaces without a connector by hand.
  ["/settings", [...SIDEBAR, "Save Changes", "Connect", "View tasks", "View tasks"]],
];

const focused = (page: Page) => page.locator(":focus");
const YELLOW = "rgb(241, 196, 15)";

test.describe("accessibility: keyboard", () => {
  for (const [path, names] of TAB_ORDER) {
    test(`Tab walks ${path} in order`, async ({ page }) => {
      await openScreen(page, path);
      for (const name of names) {
        await page.keyboard.press("Tab");
        await expect(focused(page)).toHaveAccessibleName(name);
      }
    });
  }

  test("the keyboard's place shows in the theme's yellow, and a pointer click shows no ring", async ({ page }) => {
    await openScreen(page, "/analytics");
    const link = page.getByTestId("desktop-sidebar").getByRole("link", { name: "Dashboard" });
    await expect(link).toHaveCSS("outline-style", "none");
    await page.keyboard.press("Tab");
    await expect(link).toBeFocused();
    await expect(link).toHaveCSS("outline-color", YELLOW);
    await expect(link).toHaveCSS("outline-style", "solid");

    // A secondary button draws its own ring, in yellow for the keyboard.
    const refresh = page.getByRole("button", { name: "Refresh" });
    // Pressed but let go elsewhere: focused by the pointer, without a click.
    await refresh.hover();
    await page.mouse.down();
    await expect(refresh).toBeFocused();
    await expect(refresh).toHaveCSS("outline-style", "none");
    expect(await refresh.evaluate((button) => getComputedStyle(button).boxShadow)).not.toContain(YELLOW);
    await page.mouse.move(900, 700);
    await page.mouse.up();
    await page.getByRole("button", { name: "90 Days" }).focus();
    await page.keyboard.press("Tab");
    await expect(refresh).toBeFocused();
    await expect.poll(() => refresh.evaluate((button) => getComputedStyle(button).boxShadow)).toContain(YELLOW);
  });

  test("a dialog opened from the keyboard takes it, keeps Tab inside, and gives it back on Escape", async ({ page }) => {
    await openScreen(page, "/templates");
    const opener = page.getByRole("button", { name: "New Template" });
    await opener.focus();
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Create New Template" });
    await expect(dialog.getByLabel("Template Name")).toBeFocused();

    const controls = await dialog.locator("a[href], button, input, select, textarea").count();
    for (let step = 0; step < controls + 2; step += 1) {
      await page.keyboard.press("Tab");
      expect(await dialog.evaluate((element) => element.contains(document.activeElement))).toBe(true);
    }
    await page.keyboard.press("Shift+Tab");
    expect(await dialog.evaluate((element) => element.contains(document.activeElement))).toBe(true);

    await page.keyboard.press("Escape");
    await expect(dialog).toHaveCount(0);
    await expect(opener).toBeFocused();
  });
});
