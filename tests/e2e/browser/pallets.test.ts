import { readFile } from "node:fs/promises";
import { test as base, expect, type APIRequestContext, type Locator, type Page } from "@playwright/test";
import { startService, type RunningService } from "../support/service";

// A pallet from purchase to profit, as a seller works it: recorded on the
// Pallets screen, its items imported from a spreadsheet, five of them sold,
// and what the pallet earned read on the Pallets screen, its details and
// Analytics. The real service with an empty store of the test's own, so every
// figure is this pallet's.

const test = base.extend<{ store: RunningService }>({
  store: async ({}, use) => {
    const service = await startService({ seed: "none" });
    await use(service);
    await service.stop();
  },
  baseURL: async ({ store }, use) => use(store.origin),
});

const CODE = "LOT-0412";
const TOTAL_COST = 250;

// The worked example every figure below is checked against.
//
// The pallet cost $250.00, split equally. Item 07 has its own cost, $40.00,
// which overrides its share; the other 19 items share what is left:
//   250.00 - 40.00 = 210.00 = 21000 cents; 21000 / 19 = 1105 cents, 5 cents over.
// The 5 cents left go one each to the first five items by PWID (01 to 05):
//   01-05: $11.06 each, 06 and 08-20: $11.05 each; 5 x 11.06 + 14 x 11.05 = 210.00.
// Items 01 to 12 are listed (published); 13 to 20 stay drafts.
// Five sell (01 and 07 through the screens, Mark as Sold then Edit sale; 06,
// 10 and 12 through the service), each at price - cost - fees - shipping:
//   01 eBay     45.00 - 11.06 -  5.50 -  8.25 =  20.19
//   07 eBay     95.00 - 40.00 - 12.00 - 10.40 =  32.60
//   06 Mercari  30.00 - 11.05 -  3.90 -  4.10 =  10.95
//   10 Mercari  18.00 - 11.05 -  2.34 -  5.00 =  -0.39
//   12 eBay     22.50 - 11.05 -  2.95 -  0.00 =   8.50
// revenue          45.00 + 95.00 + 30.00 + 18.00 + 22.50 = 210.50
// cost of the sold 11.06 + 40.00 + 11.05 + 11.05 + 11.05 =  84.21
// fees              5.50 + 12.00 +  3.90 +  2.34 +  2.95 =  26.69
// shipping          8.25 + 10.40 +  4.10 +  5.00 +  0.00 =  27.75
// profit = 210.50 - 84.21 - 26.69 - 27.75 = 71.85 (the items' profits add up to it)
// return on cost = 71.85 / 84.21 = 0.85322... = 85.3 % (85.32 in the CSV file)
// sell-through = 5 / 20 = 25.0 %; cost still unsold = 250.00 - 84.21 = 165.79
// recovered = 210.50 - 26.69 - 27.75 = 156.06, of 250.00 = 62.4 %
// Before Edit sale, Mark as Sold takes eBay's rate from Settings (13.25 % + $0.30):
//   45.00 x 0.1325 + 0.30 = 6.2625 -> $6.26;  95.00 x 0.1325 + 0.30 = 12.8875 -> $12.89.
const OWN_COST_ITEM = 7;
const OWN_COST = 40;
const share = (item: number) => (item <= 5 ? 11.06 : 11.05);
const costOf = (item: number) => (item === OWN_COST_ITEM ? OWN_COST : share(item));
const LISTED = 12;
type Sale = { item: number; price: number; fees: number; shipping: number; profit: number; defaultFees?: number };
const SOLD_ON_SCREEN: Sale[] = [
  { item: 1, price: 45, fees: 5.5, shipping: 8.25, profit: 20.19, defaultFees: 6.26 },
  { item: 7, price: 95, fees: 12, shipping: 10.4, profit: 32.6, defaultFees: 12.89 },
];
const SOLD_BY_SERVICE: Sale[] = [
  { item: 6, price: 30, fees: 3.9, shipping: 4.1, profit: 10.95 },
  { item: 10, price: 18, fees: 2.34, shipping: 5, profit: -0.39 },
  { item: 12, price: 22.5, fees: 2.95, shipping: 0, profit: 8.5 },
];
const SALES = [...SOLD_ON_SCREEN, ...SOLD_BY_SERVICE];
const EXPECTED = {
  items: 20,
  listed: LISTED,
  sold: 5,
  revenue: 210.5,
  costOfGoodsSold: 84.21,
  fees: 26.69,
  shippingCost: 27.75,
  profit: 71.85,
  roi: "85.3%",
  roiCsv: "85.32",
  sellThrough: "25.0%",
  unsoldCost: 165.79,
  recovered: 156.06,
  recoveredRatio: "62.4%",
};

const TITLES = [
  "Cordless Drill 20V",
  "Air Fryer 5 Qt",
  "Bluetooth Speaker",
  "Ceramic Vase Set",
  "Yoga Mat, Purple",
  "Smart Plug 4-Pack",
  "Robot Vacuum",
  "LED Desk Lamp",
  "Kids Scooter",
  "Electric Kettle",
  "Knife Block Set",
  "Weighted Blanket",
  "Camping Lantern",
  "Dash Camera",
  "Hand Mixer",
  "Throw Pillows, Pair",
  "Wall Clock",
  "Bath Towel Set",
  "Water Bottle, Steel",
  "Board Game Bundle",
];
const MERCARI_ITEMS = new Set([6, 10]);
const pwidOf = (item: number) => `${CODE}-${String(item).padStart(2, "0")}`;
const titleOf = (item: number) => TITLES[item - 1]!;
const money = (value: number) => (value < 0 ? `-$${(-value).toFixed(2)}` : `$${value.toFixed(2)}`);

/** The pallet's items as a spreadsheet gives them, with the column names people use. */
function palletCsv(): string {
  const rows = TITLES.map((title, index) => {
    const item = index + 1;
    const marketplace = MERCARI_ITEMS.has(item) ? "Mercari" : "eBay";
    const cost = item === OWN_COST_ITEM ? OWN_COST.toFixed(2) : "";
    return [pwidOf(item), `"${title}"`, marketplace, "Like New", (24 + item * 3).toFixed(2), cost, CODE].join(",");
  });
  return ["SKU,Title,Marketplace,Condition,Price,Cost,Pallet", ...rows].join("\r\n");
}

/** The value shown after a label: a dt's dd, a caption's value. */
const valueAfter = (scope: Locator, label: string) =>
  scope.locator(`xpath=.//*[self::dt or self::p][normalize-space()="${label}"]/following-sibling::*[1]`);

async function expectValues(scope: Locator, values: Record<string, string>) {
  for (const [label, value] of Object.entries(values)) await expect(valueAfter(scope, label), label).toHaveText(value);
}

type Listing = { id: string; pwid: string; status: string; costOfGoods?: number; internalPalletId?: string };

async function listingsByItem(request: APIRequestContext): Promise<Map<number, Listing>> {
  const listings: Listing[] = await (await request.get("/api/listings")).json();
  return new Map(listings.map((listing) => [Number(listing.pwid.slice(-2)), listing]));
}

async function post(request: APIRequestContext, path: string, data?: unknown) {
  const answer = await request.post(`/api/${path}`, { headers: { "Content-Type": "application/json" }, data });
  expect(answer.ok(), `POST ${path}: ${await answer.text()}`).toBe(true);
}

async function setEbayFeeRate(page: Page) {
  await page.goto("/settings");
  const fees = page.getByRole("form", { name: "Marketplace fees" });
  await fees.getByLabel("eBay percent of the sale").fill("13.25");
  await fees.getByLabel("eBay fixed amount per sale").fill("0.30");
  await expect(page.getByTestId("fee-EBAY").getByTestId("fee-example")).toHaveText("A $100.00 sale pays $13.55");
  await fees.getByRole("button", { name: "Save Fees" }).click();
  await expect(fees.getByRole("button", { name: "Fees saved" })).toBeVisible();
}

/** Mark as Sold on the listing's details, then Edit sale for what the marketplace and the shipping took. */
async function sellOnScreen(page: Page, listing: Listing, sale: Sale) {
  await page.goto(`/listings/${listing.id}`);
  await expect(page.getByRole("heading", { level: 1, name: titleOf(sale.item) })).toBeVisible();
  page.once("dialog", (question) => void question.accept(sale.price.toFixed(2)));
  await page.getByRole("group", { name: "Listing actions" }).getByRole("button", { name: "Mark as Sold" }).click();

  const panel = page.getByRole("region", { name: "Sale" });
  const costText = sale.item === OWN_COST_ITEM ? `${money(-OWN_COST)}own` : `${money(-share(sale.item))}pallet share`;
  // Sold without fees of its own, the sale takes eBay's rate; nothing shipped yet.
  await expectValues(panel, {
    "Sale price": money(sale.price),
    Fees: money(-sale.defaultFees!),
    Shipping: "—",
  });
  await expect(valueAfter(panel, "Cost")).toHaveText(costText);
  await expect(panel.getByTestId("sale-net")).toHaveText(money(sale.price - sale.defaultFees! - costOf(sale.item)));

  await panel.getByRole("button", { name: "Edit sale" }).click();
  const dialog = page.getByRole("dialog", { name: "Edit Sale" });
  await expect(dialog.getByLabel("Fees")).toHaveValue(sale.defaultFees!.toFixed(2));
  await dialog.getByLabel("Fees").fill(sale.fees.toFixed(2));
  await dialog.getByLabel("Shipping").fill(sale.shipping.toFixed(2));
  await dialog.getByRole("button", { name: "Save Sale" }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
  await expectValues(panel, { Fees: money(-sale.fees), Shipping: money(-sale.shipping) });
  await expect(panel.getByTestId("sale-net")).toHaveText(money(sale.profit));
}

test.describe("a pallet from purchase to profit", () => {
  test("recorded, imported, partly sold: its profit and return on cost on Pallets, its details and Analytics, and in the CSV file", async ({
    page,
    request,
  }) => {
    // The pallet, recorded on the Pallets screen before any listing names it.
    await page.goto("/pallets");
    await expect(page.getByText("No pallets yet")).toBeVisible();
    await page.getByRole("button", { name: "New Pallet" }).click();
    const create = page.getByRole("dialog", { name: "New Pallet" });
    await create.getByLabel("Code").fill(CODE);
    await create.getByLabel("Name").fill("Spring returns");
    await create.getByLabel("Supplier").fill("Midwest Liquidators");
    await create.getByLabel("Purchase date").fill("2026-03-02");
    await create.getByLabel("Total cost").fill(String(TOTAL_COST));
    await create.getByLabel("Split").selectOption({ label: "Split equally" });
    await create.getByRole("button", { name: "Save Pallet" }).click();
    await expect(page.getByRole("dialog")).toHaveCount(0);
    await expect(page.locator("[data-slot=notice-stack] [role=status]").last()).toHaveText(`Saved pallet ${CODE}`);
    const card = page.getByRole("article", { name: `Pallet ${CODE}` });
    await expectValues(card, { "Total cost": "$250.00", Items: "0", Supplier: "Midwest Liquidators", Purchased: "Mar 2, 2026", Split: "Split equally" });

    // The items, from a spreadsheet through the Listings screen's import.
    await page.goto("/listings");
    await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0);
    await page.getByRole("button", { name: "Import CSV" }).click();
    const importing = page.getByRole("dialog", { name: "Import Listings" });
    await importing.getByLabel("CSV file").setInputFiles({ name: "lot-0412.csv", mimeType: "text/csv", buffer: Buffer.from(palletCsv()) });
    await expect(importing).toContainText("20 rows; no problems found");
    await importing.getByRole("button", { name: "Import 20 Listings" }).click();
    await expect(importing).toHaveCount(0);
    await expect(page.getByRole("status").filter({ hasText: "Imported 20 listings as drafts" })).toBeVisible();

    let listings = await listingsByItem(request);
    expect([...listings.keys()].sort((a, b) => a - b)).toEqual(TITLES.map((_, index) => index + 1));
    for (const [item, listing] of listings) {
      expect(listing, pwidOf(item)).toMatchObject({ internalPalletId: CODE, status: "DRAFT" });
      expect(listing.costOfGoods, pwidOf(item)).toBe(item === OWN_COST_ITEM ? OWN_COST : undefined);
    }
    for (let item = 1; item <= LISTED; item += 1) await post(request, `listings/${listings.get(item)!.id}/publish`);

    // Two sales through the screens, with eBay's rate set in Settings first; three through the service.
    await setEbayFeeRate(page);
    for (const sale of SOLD_ON_SCREEN) await sellOnScreen(page, listings.get(sale.item)!, sale);
    for (const sale of SOLD_BY_SERVICE) {
      await post(request, `listings/${listings.get(sale.item)!.id}/sold`, { soldPrice: sale.price, fees: sale.fees, shippingCost: sale.shipping });
    }
    listings = await listingsByItem(request);
    expect([...listings].filter(([, listing]) => listing.status === "SOLD").map(([item]) => item).sort((a, b) => a - b)).toEqual(
      SALES.map((sale) => sale.item).sort((a, b) => a - b),
    );

    // The Pallets screen: the card's figures and the screen's totals.
    await page.goto("/pallets");
    await expectValues(card, {
      "Total cost": "$250.00",
      Items: "20",
      Listed: "12",
      Sold: "5",
      Revenue: "$210.50",
      Fees: "$26.69",
      Shipping: "$27.75",
      Profit: "$71.85",
      "Return on cost": EXPECTED.roi,
      "Sell-through": EXPECTED.sellThrough,
    });
    await expectValues(page.getByRole("group", { name: "All pallets" }), {
      Pallets: "1",
      "Total cost": "$250.00",
      Recovered: "$156.06",
      Profit: "$71.85",
    });

    // Its details: each item's cost (its own or its share, to the cent) and what each sale earned.
    await card.getByRole("link", { name: CODE }).click();
    await expect(page).toHaveURL(new RegExp(`/pallets/${CODE}$`));
    await expect(page.getByRole("heading", { level: 1, name: CODE })).toBeVisible();
    const rows = page.getByRole("table", { name: "Items" }).locator("tbody tr");
    await expect(rows).toHaveCount(20);
    const shown = await rows.evaluateAll((trs) =>
      trs.map((tr) => {
        const cells = [...tr.querySelectorAll("td")];
        const cost = cells[1]!.querySelectorAll("span span");
        return [
          cells[0]!.querySelector("span.text-xs")?.textContent ?? "",
          cost[0]?.textContent ?? "",
          cost[1]?.textContent ?? "",
          ...cells.slice(2).map((cell) => cell.textContent ?? ""),
        ];
      }),
    );
    const expectedRows = TITLES.map((_, index) => {
      const item = index + 1;
      const sale = SALES.find((candidate) => candidate.item === item);
      const status = sale ? "Sold" : item <= LISTED ? "Active" : "Draft";
      return [
        pwidOf(item),
        money(costOf(item)),
        item === OWN_COST_ITEM ? "own" : "share",
        status,
        ...(sale ? [money(sale.price), money(sale.fees), money(sale.shipping), money(sale.profit)] : ["—", "—", "—", "—"]),
      ];
    });
    const byPwid = (a: string[], b: string[]) => a[0]!.localeCompare(b[0]!);
    expect(shown.sort(byPwid)).toEqual(expectedRows);
    // The worked example holds together: the costs add up to the pallet's exactly, the items' profits to the pallet's.
    const cents = (values: number[]) => values.reduce((sum, value) => sum + Math.round(value * 100), 0);
    expect(cents(TITLES.map((_, index) => costOf(index + 1)))).toBe(cents([TOTAL_COST]));
    expect(cents(SALES.map((sale) => sale.profit))).toBe(cents([EXPECTED.profit]));
    expect(cents(SALES.map((sale) => sale.price - costOf(sale.item) - sale.fees - sale.shipping))).toBe(cents([EXPECTED.profit]));
    expect(cents(SALES.map((sale) => costOf(sale.item)))).toBe(cents([EXPECTED.costOfGoodsSold]));

    await expectValues(page.getByRole("region", { name: "Totals" }), {
      "Total cost": "$250.00",
      Items: "20",
      Listed: "12",
      Sold: "5",
      "Sell-through": EXPECTED.sellThrough,
      Revenue: "$210.50",
      Fees: "$26.69",
      Shipping: "$27.75",
      "Cost of goods sold": "$84.21",
      Profit: "$71.85",
      "Return on cost": EXPECTED.roi,
      "Unsold cost": "$165.79",
      Recovered: "$156.06",
    });
    const recovered = page.getByRole("region", { name: "Cost recovered" });
    await expect(recovered.getByTestId("pallet-recovered")).toHaveText(EXPECTED.recoveredRatio);
    await expect(recovered).toContainText("$156.06 of $250.00 brought back by sales, after fees and shipping");
    await expect(recovered.getByRole("meter", { name: "Cost recovered" })).toHaveAttribute("aria-valuenow", "62");

    // The service's own answer holds the same figures.
    const details = await (await request.get(`/api/pallets/${CODE}`)).json();
    expect(details).toMatchObject({ code: CODE, totalCost: TOTAL_COST, split: "EQUAL", recorded: true });
    expect(details.figures).toMatchObject({
      items: EXPECTED.items,
      listed: EXPECTED.listed,
      sold: EXPECTED.sold,
      revenue: EXPECTED.revenue,
      fees: EXPECTED.fees,
      shippingCost: EXPECTED.shippingCost,
      costOfGoodsSold: EXPECTED.costOfGoodsSold,
      profit: EXPECTED.profit,
      unsoldCost: EXPECTED.unsoldCost,
      recovered: EXPECTED.recovered,
    });
    expect(details.figures.roi).toBeCloseTo(EXPECTED.profit / EXPECTED.costOfGoodsSold, 6);

    // Analytics, by pallet, for the last 30 days; and the table's file.
    await page.goto("/analytics");
    const byPallet = page.getByRole("region", { name: "Profit by Pallet" });
    const figures = ["5", "$210.50", "$84.21", "$26.69", "$27.75", "$71.85", EXPECTED.roi];
    await expect(byPallet.locator("tbody tr")).toHaveCount(1);
    await expect(byPallet.locator("tbody tr td")).toHaveText([CODE, ...figures]);
    await expect(byPallet.locator("tfoot tr > *")).toHaveText(["Total", ...figures]);
    await expect(byPallet.getByRole("link", { name: CODE })).toHaveAttribute("href", `/pallets/${CODE}`);
    await expectValues(page.getByRole("region", { name: "Profit", exact: true }), {
      Revenue: "$210.50",
      Profit: "$71.85",
      "Cost of goods": "$84.21",
      "Return on cost": EXPECTED.roi,
      "Items sold": "5",
    });

    const [download] = await Promise.all([
      page.waitForEvent("download"),
      byPallet.getByRole("button", { name: "Export CSV of Profit by Pallet" }).click(),
    ]);
    expect(download.suggestedFilename()).toMatch(/^profit-by-pallet-30-days-\d{4}-\d{2}-\d{2}\.csv$/);
    const lines = (await readFile(await download.path(), "utf8")).replace(/^\uFEFF/, "").split("\r\n");
    const fileFigures = ["5", "210.50", "84.21", "26.69", "27.75", "71.85", EXPECTED.roiCsv].join(",");
    expect(lines).toEqual([
      "Pallet,Items sold,Revenue,Cost of goods,Fees,Shipping,Profit,Return on cost (%)",
      `${CODE},${fileFigures}`,
      `Total,${fileFigures}`,
    ]);
  });
});
