import { describe, expect, it } from "vitest";
import { readFeeRates, readPallet, readPalletDetails, readPallets, readProfitStats } from "./costRecords";
import { formatDay, formatMonth, formatRatio, noonOf } from "./costText";
import { moneyError, percentError } from "./moneyField";

const FIGURES = {
  items: 3,
  listed: 2,
  sold: 1,
  revenue: 42,
  fees: 5.87,
  shippingCost: 8.5,
  costOfGoodsSold: 12,
  profit: 15.63,
  roi: 1.3025,
  sellThrough: 0.3333,
  unsoldCost: 54,
  recovered: 27.63,
  recoveredRatio: 0.4186,
};
const PALLET = { code: "PAL-7", name: "Home goods", supplier: "Midwest", purchasedAt: "2026-12-10", totalCost: 66, split: "BY_PRICE", recorded: true, figures: FIGURES };

describe("pallets as the service answers them", () => {
  it("reads a pallet whole", () => {
    expect(readPallet(PALLET)).toEqual(PALLET);
  });

  it.each([
    ["no code", { ...PALLET, code: undefined }],
    ["a blank code", { ...PALLET, code: "  " }],
    ["a code that is no text", { ...PALLET, code: 7 }],
    ["a list", [PALLET]],
    ["null", null],
  ])("leaves out an entry with %s", (_name, entry) => {
    expect(readPallet(entry)).toBeUndefined();
  });

  it("reads what is malformed inside a pallet as nothing rather than as something it is not", () => {
    const read = readPallet({
      code: "PAL-7",
      name: 3,
      purchasedAt: "last week",
      totalCost: "66",
      split: "BY_WEIGHT",
      recorded: "yes",
      figures: { ...FIGURES, items: -2, revenue: "42", roi: "high", sellThrough: Number.NaN },
    });
    expect(read).toEqual({
      code: "PAL-7",
      totalCost: 0,
      split: "EQUAL",
      // Only a record the service says it holds offers Edit and Delete.
      recorded: false,
      figures: { ...FIGURES, items: 0, revenue: 0, roi: null, sellThrough: null },
    });
  });

  it("takes a purchase time stamp as the day it names", () => {
    expect(readPallet({ ...PALLET, purchasedAt: "2026-12-10T00:00:00.000Z" })?.purchasedAt).toBe("2026-12-10");
  });

  it("keeps the readable pallets of a list and refuses what is no list", () => {
    expect(readPallets([PALLET, { name: "no code" }, "PAL-8"]).map((pallet) => pallet.code)).toEqual(["PAL-7"]);
    expect(() => readPallets({ pallets: [PALLET] })).toThrow(TypeError);
  });

  it("reads a pallet's items, ids as text, and refuses an answer that is no pallet", () => {
    const details = readPalletDetails({
      ...PALLET,
      items: [
        { pwid: "PW1", title: "Lamp", listingIds: [101, "102", null], cost: 12, costSource: "OWN", status: "SOLD", price: 45, soldPrice: 42, fees: 5.87, shippingCost: 8.5, profit: 15.63 },
        { pwid: "PW2", listingIds: "103", cost: 27, costSource: "BORROWED", status: "LOST", price: 30, soldPrice: "28" },
        { title: "no pwid" },
      ],
    });
    expect(details.items).toEqual([
      { pwid: "PW1", title: "Lamp", listingIds: ["101", "102"], cost: 12, costSource: "OWN", status: "SOLD", price: 45, soldPrice: 42, fees: 5.87, shippingCost: 8.5, profit: 15.63 },
      { pwid: "PW2", title: "", listingIds: [], cost: 27, costSource: "SHARE", status: "DRAFT", price: 30 },
    ]);
    expect(readPalletDetails(PALLET).items).toEqual([]);
    expect(() => readPalletDetails([PALLET])).toThrow(TypeError);
  });
});

describe("profit figures as the service answers them", () => {
  const row = (key: unknown) => ({ key, itemsSold: 1, revenue: 10, costOfGoods: 4, fees: 1, shippingCost: 1, profit: 4, roi: 1 });

  it("keeps a row without a key only where it means the items in no pallet", () => {
    expect(readProfitStats({ rows: [row(null), row("PAL-7")], totals: row(undefined) }, "pallet").rows.map((entry) => entry.key)).toEqual([null, "PAL-7"]);
    expect(readProfitStats({ rows: [row(null), row(7), row("EBAY")], totals: row(undefined) }, "marketplace").rows.map((entry) => entry.key)).toEqual(["EBAY"]);
  });

  it("works the totals out from the rows when the answer has none", () => {
    expect(readProfitStats({ rows: [row("EBAY"), row("AMAZON")] }, "marketplace").totals).toEqual({
      itemsSold: 2,
      revenue: 20,
      costOfGoods: 8,
      fees: 2,
      shippingCost: 2,
      profit: 8,
      roi: 1,
    });
  });

  it.each([["a list", [row("EBAY")]], ["rows that are no list", { rows: { EBAY: row("EBAY") } }], ["text", "rows"]])("refuses %s", (_name, answer) => {
    expect(() => readProfitStats(answer, "marketplace")).toThrow(TypeError);
  });
});

describe("fee rates as the service answers them", () => {
  it("puts the marketplaces this build knows in their order, then the others as named", () => {
    const entries = readFeeRates({ ETSY: { percent: 6.5, fixed: 0.2 }, AMAZON: { percent: 15, fixed: 0 }, EBAY: { percent: 13.25, fixed: 0.3 } });
    expect(entries.map((entry) => entry.marketplace)).toEqual(["EBAY", "AMAZON", "ETSY"]);
  });

  it.each([
    ["a rate that is no number", { EBAY: { percent: "13.25", fixed: 0.3 } }],
    ["a rate without its fixed amount", { EBAY: { percent: 13.25 } }],
    ["no marketplace this build knows (the switches' answer, say)", { notifications: { percent: 1, fixed: 1 } }],
    ["nothing at all", {}],
    ["a list", [{ EBAY: { percent: 13.25, fixed: 0.3 } }]],
  ])("refuses %s", (_name, answer) => {
    expect(() => readFeeRates(answer)).toThrow(TypeError);
  });
});

describe("the words and figures of costs", () => {
  it.each([
    [0.25, "25.0%"],
    [-0.16974, "-17.0%"],
    [1.5, "150.0%"],
    [null, "—"],
    [Number.NaN, "—"],
  ])("a ratio of %s reads %s", (ratio, text) => {
    expect(formatRatio(ratio)).toBe(text);
  });

  it("shows a day as the day it names, in every time zone", () => {
    expect(formatDay("2026-12-01")).toBe("Dec 1, 2026");
    expect(formatDay(undefined)).toBe("—");
    expect(formatDay("soon")).toBe("soon");
    expect(formatMonth("2026-01")).toBe("January 2026");
  });

  it("sends a chosen day as noon of that day where the user is", () => {
    const at = new Date(noonOf("2026-03-08")!);
    expect([at.getFullYear(), at.getMonth(), at.getDate(), at.getHours()]).toEqual([2026, 2, 8, 12]);
    expect(noonOf("08/03/2026")).toBeUndefined();
  });

  it.each([
    ["", undefined, undefined],
    ["0", undefined, undefined],
    ["12.5", undefined, undefined],
    ["-0.01", undefined, "Fees must be 0 or more"],
    ["1.005", undefined, "Fees can have at most two decimals"],
    ["1e3", undefined, "Fees must be a number"],
    ["", { required: true }, "Fees is required"],
    ["", { unreadable: true }, "Fees must be a number"],
  ])("money %j (%o): %s", (typed, options, message) => {
    expect(moneyError(typed, "Fees", options)).toBe(message);
  });

  it.each([
    ["0", undefined],
    ["100", undefined],
    ["13.25", undefined],
    ["100.01", "Percent must be from 0 to 100"],
    ["-1", "Percent must be from 0 to 100"],
    ["13.255", "Percent can have at most two decimals"],
    ["thirteen", "Percent must be a number"],
    ["", "Percent is required"],
  ])("percent %j: %s", (typed, message) => {
    expect(percentError(typed, "Percent")).toBe(message);
  });
});
