import { test as base, expect, type APIRequestContext, type Page } from "@playwright/test";
import { productPhoto } from "../support/images";
import { repoRoot } from "../support/paths";
import { startService, type RunningService } from "../support/service";
import { settled } from "../support/settled";

// Pictures for docs/screenshots of costs and pallets: the Pallets screen with
// a few pallets and their figures, one pallet's details, a sold listing's
// Sale panel and the profit sections of Analytics, at 1280 and 900 px. A
// store of their own, filled with what a seller's quarter looks like.

const test = base.extend<{ store: RunningService }>({
  store: async ({}, use) => {
    const service = await startService({ seed: "none" });
    await use(service);
    await service.stop();
  },
  baseURL: async ({ store }, use) => use(store.origin),
});

const JSON_HEADERS = { "Content-Type": "application/json" };
const DAY_MS = 86_400_000;

type Item = {
  title: string;
  marketplace: string;
  price: number;
  cost?: number;
  /** Left a draft. */
  draft?: boolean;
  /** Days ago it sold, at what, with what fees (none: the marketplace's rate) and shipping. */
  sold?: { daysAgo: number; price: number; fees?: number; shipping: number };
  photo?: [number, number, number];
};

type PalletPlan = {
  code: string;
  record?: { name: string; supplier: string; purchasedAt: string; totalCost: number; split: "EQUAL" | "BY_PRICE" };
  items: Item[];
};

const PALLETS: PalletPlan[] = [
  {
    code: "LOT-1203",
    record: { name: "Holiday returns", supplier: "Midwest Liquidators", purchasedAt: "2026-12-03", totalCost: 480, split: "EQUAL" },
    items: [
      { title: "Robot Vacuum, Slate", marketplace: "EBAY", price: 189, sold: { daysAgo: 9, price: 175, fees: 23.49, shipping: 14.2 }, photo: [60, 64, 72] },
      { title: "Air Fryer 6 Qt", marketplace: "MERCARI", price: 79, sold: { daysAgo: 6, price: 72, shipping: 11.5 } },
      { title: "Smart Speaker, Charcoal", marketplace: "EBAY", price: 59, sold: { daysAgo: 4, price: 55, shipping: 6.8 } },
      { title: "Cordless Stick Vacuum", marketplace: "FACEBOOK", price: 140, sold: { daysAgo: 3, price: 130, fees: 0, shipping: 0 } },
      { title: "Weighted Blanket 15 lb", marketplace: "EBAY", price: 64, sold: { daysAgo: 1, price: 60, shipping: 12.9 } },
      { title: "LED Desk Lamp", marketplace: "MERCARI", price: 32 },
      { title: "Electric Kettle, Steel", marketplace: "EBAY", price: 38 },
      { title: "Throw Pillow Pair", marketplace: "FACEBOOK", price: 25 },
      { title: "Wall Clock, Walnut", marketplace: "EBAY", price: 29 },
      { title: "Bath Towel Set", marketplace: "MERCARI", price: 34, draft: true },
      { title: "Hand Mixer", marketplace: "EBAY", price: 27, draft: true },
      { title: "Board Game Bundle", marketplace: "EBAY", price: 45, draft: true },
    ],
  },
  {
    code: "LOT-1115",
    record: { name: "Small kitchen appliances", supplier: "Direct Surplus", purchasedAt: "2026-11-15", totalCost: 620, split: "BY_PRICE" },
    items: [
      { title: "Stand Mixer, Red", marketplace: "EBAY", price: 229, cost: 95, sold: { daysAgo: 38, price: 215, fees: 28.79, shipping: 18.4 }, photo: [190, 30, 35] },
      { title: "Espresso Machine", marketplace: "EBAY", price: 310, sold: { daysAgo: 31, price: 289, shipping: 22 } },
      { title: "Food Processor 12 Cup", marketplace: "MERCARI", price: 120, sold: { daysAgo: 24, price: 110, shipping: 15.75 } },
      { title: "Toaster Oven", marketplace: "WHATNOT", price: 95, sold: { daysAgo: 19, price: 88, fees: 8.8, shipping: 13 } },
      { title: "Blender, Glass Jar", marketplace: "EBAY", price: 85, sold: { daysAgo: 12, price: 80, shipping: 12.4 } },
      { title: "Slow Cooker 7 Qt", marketplace: "FACEBOOK", price: 48, sold: { daysAgo: 7, price: 45, fees: 0, shipping: 0 } },
      { title: "Rice Cooker", marketplace: "EBAY", price: 62 },
      { title: "Waffle Maker", marketplace: "MERCARI", price: 36 },
      { title: "Coffee Grinder", marketplace: "EBAY", price: 30, draft: true },
      { title: "Milk Frother", marketplace: "EBAY", price: 22, draft: true },
    ],
  },
  {
    code: "LOT-1022",
    record: { name: "Electronics mix", supplier: "Northgate Surplus", purchasedAt: "2026-10-22", totalCost: 900, split: "EQUAL" },
    items: [
      { title: "Bluetooth Headphones", marketplace: "EBAY", price: 89, sold: { daysAgo: 66, price: 79, shipping: 8.6 } },
      { title: "Dash Camera 4K", marketplace: "AMAZON", price: 75, sold: { daysAgo: 58, price: 69, fees: 10.35, shipping: 7.2 } },
      { title: "Tablet 10 inch", marketplace: "EBAY", price: 149, sold: { daysAgo: 47, price: 132, shipping: 11.9 } },
      { title: "Smart Watch", marketplace: "MERCARI", price: 99, sold: { daysAgo: 35, price: 90, shipping: 7.5 } },
      { title: "Gaming Mouse", marketplace: "EBAY", price: 39 },
      { title: "Portable Charger", marketplace: "EBAY", price: 25 },
      { title: "Webcam 1080p", marketplace: "AMAZON", price: 42 },
      { title: "USB-C Hub", marketplace: "EBAY", price: 29 },
    ],
  },
  {
    // Named by listings, its cost not recorded yet.
    code: "BIN-07",
    items: [
      { title: "Vintage Film Camera", marketplace: "EBAY", price: 89, sold: { daysAgo: 15, price: 84, shipping: 9.4 } },
      { title: "Brass Desk Clock", marketplace: "MERCARI", price: 38 },
      { title: "Leather Weekender Bag", marketplace: "EBAY", price: 150 },
    ],
  },
];

/** Sales of items in no pallet, so that Analytics has a "No pallet" row. */
const LOOSE: Item[] = [
  { title: "Mechanical Keyboard", marketplace: "EBAY", price: 64, cost: 18, sold: { daysAgo: 52, price: 61, shipping: 9.1 } },
  { title: "Ceramic Table Lamp", marketplace: "FACEBOOK", price: 42.5, cost: 12, sold: { daysAgo: 27, price: 40, fees: 0, shipping: 0 } },
  { title: "Denim Jacket", marketplace: "MERCARI", price: 48, cost: 9.5, sold: { daysAgo: 2, price: 44, shipping: 7.35 } },
];

// What each marketplace takes of a sale recorded without its own fees.
const FEE_RATES = {
  EBAY: { percent: 13.25, fixed: 0.3 },
  AMAZON: { percent: 15, fixed: 0 },
  WHATNOT: { percent: 8, fixed: 0.3 },
  MERCARI: { percent: 10, fixed: 0.5 },
  FACEBOOK: { percent: 5, fixed: 0 },
  SHOPIFY: { percent: 2.9, fixed: 0.3 },
  OTHER: { percent: 0, fixed: 0 },
};

async function ok<T = { id: string }>(answer: Awaited<ReturnType<APIRequestContext["post"]>>, what: string): Promise<T> {
  expect(answer.ok(), `${what}: ${await answer.text()}`).toBe(true);
  return (await answer.json()) as T;
}

async function upload(request: APIRequestContext, colour: [number, number, number]): Promise<string> {
  const answer = await request.post("/api/photos", { data: productPhoto(colour, "round"), headers: { "Content-Type": "image/png" } });
  return (await ok<{ url: string }>(answer, "upload")).url;
}

/** Lists one item and sells it as planned; answers its listing's id. */
async function make(request: APIRequestContext, item: Item, serial: number, pallet?: string): Promise<string> {
  const photoUrls = item.photo ? [await upload(request, item.photo)] : undefined;
  const listing = await ok(
    await request.post("/api/listings", {
      data: {
        title: item.title,
        pwid: `PW-${String(serial).padStart(3, "0")}`,
        marketplace: item.marketplace,
        condition: "LIKE_NEW",
        price: item.price,
        description: "Tested and working. Ships within one business day, packed with care.",
        ...(pallet ? { internalPalletId: pallet } : {}),
        ...(item.cost === undefined ? {} : { costOfGoods: item.cost }),
        ...(photoUrls ? { photoUrls } : {}),
      },
    }),
    `create ${item.title}`,
  );
  if (item.draft) return listing.id;
  await ok(await request.post(`/api/listings/${listing.id}/publish`, { headers: JSON_HEADERS }), `publish ${item.title}`);
  if (item.sold) {
    const { daysAgo, price, fees, shipping } = item.sold;
    await ok(
      await request.post(`/api/listings/${listing.id}/sold`, {
        data: {
          soldPrice: price,
          soldTo: `buyer_${serial}`,
          soldAt: new Date(Date.now() - daysAgo * DAY_MS).toISOString(),
          shippingCost: shipping,
          ...(fees === undefined ? {} : { fees }),
        },
      }),
      `sell ${item.title}`,
    );
  }
  return listing.id;
}

/** The store as the pictures show it; answers the id of the listing whose sale is pictured. */
async function fillStore(request: APIRequestContext): Promise<string> {
  const rates = await request.put("/api/settings/fees", { data: FEE_RATES });
  expect(rates.ok(), await rates.text()).toBe(true);
  let serial = 0;
  let pictured = "";
  for (const pallet of PALLETS) {
    if (pallet.record) await ok(await request.post("/api/pallets", { data: { code: pallet.code, ...pallet.record } }), `pallet ${pallet.code}`);
    for (const item of pallet.items) {
      const id = await make(request, item, ++serial, pallet.code);
      if (item.title === "Stand Mixer, Red") pictured = id;
    }
  }
  for (const item of LOOSE) await make(request, item, ++serial);
  return pictured;
}

const loadedImages = (page: Page) =>
  page.waitForFunction(() => [...document.images].every((image) => image.complete && (image.naturalWidth > 0 || !image.src)));

test.describe("costs screenshots", { tag: "@screenshots" }, () => {
  for (const width of [1280, 900]) {
    test(`pallets, a sale and the profit at ${width}`, async ({ page, request }) => {
      const height = 800;
      await page.setViewportSize({ width, height });
      const shot = async (what: string) => {
        await page.mouse.move(width - 4, height - 4);
        await loadedImages(page);
        await settled(page);
        await page.screenshot({ path: `${repoRoot}/docs/screenshots/costs-${what}-${width}.png` });
      };
      const pictured = await fillStore(request);

      await page.goto("/pallets");
      await expect(page.getByTestId("pallet")).toHaveCount(PALLETS.length);
      await shot("pallets");

      await page.goto("/pallets/LOT-1115");
      await expect(page.getByRole("table", { name: "Items" }).locator("tbody tr")).toHaveCount(10);
      await shot("pallet-details");

      await page.goto(`/listings/${pictured}`);
      const sale = page.getByRole("region", { name: "Sale" });
      await expect(sale.getByTestId("sale-net")).not.toHaveText("—");
      await expect(sale).not.toContainText("…");
      await sale.scrollIntoViewIfNeeded();
      await shot("sale-figures");

      // The profit sections, from their summary down, in one picture as tall as they are.
      await page.goto("/analytics");
      await page.getByRole("button", { name: "90 Days" }).click();
      const summary = page.getByRole("region", { name: "Profit", exact: true });
      await expect(page.getByRole("region", { name: "Profit by Pallet" }).locator("tbody tr")).toHaveCount(5);
      const sections = summary.locator("xpath=ancestor::div[contains(concat(' ', @class, ' '), ' gap-8 ')][1]");
      const tall = await sections.evaluate((element) => Math.ceil(element.getBoundingClientRect().height));
      await page.setViewportSize({ width, height: tall + 48 });
      await sections.evaluate((element) => element.scrollIntoView({ block: "start" }));
      await page.mouse.move(width - 4, tall + 40);
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/costs-analytics-${width}.png` });
    });
  }
});
