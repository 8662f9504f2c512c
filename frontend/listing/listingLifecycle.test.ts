import { describe, expect, it } from "vitest";
import { MARKETPLACES, type Listing } from "../api/records";
import { allowedActions, crossListChoices, crossListNoticeText, syncNoticeText } from "./listingLifecycle";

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
