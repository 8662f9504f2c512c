import { describe, expect, it } from "vitest";
import { MARKETPLACES, type Listing } from "../api/records";
import { allowedActions, crossListChoices, crossListNoticeText, itemHasSold, soldItems, syncNoticeText } from "./listingLifecycle";

describe("the transitions each status allows", () => {
  // publish, end, relist, markSold, changePrice, crossList
  it.each([
    ["DRAFT", [true, false, false, false, true, true]],
    ["ACTIVE", [false, true, false, true, true, true]],
    ["SOLD", [false, false, false, false, false, false]],
    ["ENDED", [true, false, true, false, true, true]],
    ["RELISTED", [false, true, false, false, true, true]],
  ] as const)("%s", (status, expected) => {
    const allowed = allowedActions(status);
    expect([allowed.publish, allowed.end, allowed.relist, allowed.markSold, allowed.changePrice, allowed.crossList]).toEqual(
      expected,
    );
  });

  it("offers no transition to a status this build does not know, but a price change and cross-listing", () => {
    expect(allowedActions("ARCHIVED")).toEqual({
      publish: false,
      end: false,
      relist: false,
      markSold: false,
      changePrice: true,
      crossList: true,
    });
  });
});

describe("an item that has sold", () => {
  // publish, end, relist, markSold, changePrice, crossList
  it.each([
    ["DRAFT", [false, false, false, false, true, true]],
    ["ACTIVE", [false, true, false, true, true, true]],
    ["ENDED", [false, false, false, false, true, true]],
    ["RELISTED", [false, true, false, false, true, true]],
  ] as const)("a %s listing of it is not offered again", (status, expected) => {
    const allowed = allowedActions(status, true);
    expect([allowed.publish, allowed.end, allowed.relist, allowed.markSold, allowed.changePrice, allowed.crossList]).toEqual(
      expected,
    );
  });

  const listings = [
    { pwid: "A", status: "SOLD" },
    { pwid: "A", status: "ENDED" },
    { pwid: "B", status: "ENDED" },
    { pwid: "", status: "SOLD" },
  ] as const;

  it("is told by any of its listings being SOLD", () => {
    expect([...soldItems(listings)]).toEqual(["A"]);
  });

  it.each([
    [{ pwid: "A", status: "ENDED" }, true],
    [{ pwid: "B", status: "ENDED" }, false],
    [{ pwid: "", status: "ENDED" }, false],
    [{ pwid: "C", status: "SOLD" }, true],
  ] as const)("%j has sold: %s", (listing, expected) => {
    expect(itemHasSold(listing, soldItems(listings))).toBe(expected);
  });
});

describe("notice texts", () => {
  it.each([
    [2, ["AMAZON", "MERCARI"], "Also ended 2 other listings of this item: Amazon, Mercari"],
    [1, ["EBAY"], "Also ended 1 other listing of this item: eBay"],
    [3, ["EBAY"], "Also ended 3 other listings of this item: eBay"],
    [2, [], "Also ended 2 other listings of this item"],
    [1, ["NEWPLACE"], "Also ended 1 other listing of this item: NEWPLACE"],
  ])("a sale that ended %i with %j", (count, marketplaces, text) => {
    expect(syncNoticeText(count, marketplaces)).toBe(text);
  });

  it("names the cross-listed drafts", () => {
    expect(crossListNoticeText([{ marketplace: "AMAZON" }, { marketplace: "SHOPIFY" }])).toBe("Created 2 drafts on Amazon, Shopify");
    expect(crossListNoticeText([{ marketplace: "WHATNOT" }])).toBe("Created 1 draft on Whatnot");
  });
});

describe("cross-list choices", () => {
  const listing = { id: "1", pwid: "PWID1", marketplace: "EBAY", status: "ACTIVE" } as Listing;
  const other = (id: string, marketplace: string, status: string) => ({ id, pwid: "PWID1", marketplace, status }) as Listing;

  it("disables the listing's own marketplace and those with a live listing of the item, with the reason", () => {
    const item = [
      listing,
      other("2", "AMAZON", "DRAFT"),
      other("3", "MERCARI", "SOLD"),
      other("4", "WHATNOT", "ENDED"),
      other("5", "SHOPIFY", "RELISTED"),
      { ...other("6", "FACEBOOK", "ACTIVE"), pwid: "PWID2" },
    ];
    expect(crossListChoices(listing, item, MARKETPLACES)).toEqual([
      { marketplace: "EBAY", disabledReason: "This listing's marketplace" },
      { marketplace: "AMAZON", disabledReason: "Already listed (Draft)" },
      { marketplace: "WHATNOT" },
      { marketplace: "MERCARI" },
      { marketplace: "FACEBOOK" },
      { marketplace: "SHOPIFY", disabledReason: "Already listed (Relisted)" },
      { marketplace: "OTHER" },
    ]);
  });
});
