import { describe, expect, it } from "vitest";
import {
  CONDITION_LABELS,
  FORMAT_LABELS,
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  LISTING_STATUSES,
  MARKETPLACES,
  MARKETPLACE_COLORS,
  MARKETPLACE_LABELS,
  STATUS_COLORS,
  STATUS_LABELS,
  conditionLabel,
  formatLabel,
  marketplaceColor,
  marketplaceLabel,
  paleTint,
  statusColor,
  statusLabel,
} from "./records";

describe("enumerations", () => {
  it("list their codes in display order, each with a table entry", () => {
    expect(MARKETPLACES).toEqual(["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"]);
    expect(LISTING_STATUSES).toEqual(["DRAFT", "ACTIVE", "SOLD", "ENDED", "RELISTED"]);
    expect(ITEM_CONDITIONS).toEqual(["NEW", "OPEN_BOX", "LIKE_NEW", "VERY_GOOD", "GOOD", "ACCEPTABLE", "FOR_PARTS"]);
    expect(LISTING_FORMATS).toEqual(["FIXED_PRICE", "AUCTION", "BEST_OFFER"]);
    expect(Object.keys(MARKETPLACE_LABELS)).toEqual([...MARKETPLACES]);
    expect(Object.keys(MARKETPLACE_COLORS)).toEqual([...MARKETPLACES]);
    expect(Object.keys(STATUS_LABELS)).toEqual([...LISTING_STATUSES]);
    expect(Object.keys(STATUS_COLORS)).toEqual([...LISTING_STATUSES]);
    expect(Object.keys(CONDITION_LABELS)).toEqual([...ITEM_CONDITIONS]);
    expect(Object.keys(FORMAT_LABELS)).toEqual([...LISTING_FORMATS]);
  });
});

describe("lookups", () => {
  it.each([
    ["marketplace", marketplaceLabel, "EBAY", "eBay"],
    ["marketplace", marketplaceLabel, "FACEBOOK", "Facebook"],
    ["status", statusLabel, "RELISTED", "Relisted"],
    ["condition", conditionLabel, "OPEN_BOX", "Open Box"],
    ["condition", conditionLabel, "FOR_PARTS", "For Parts"],
    ["format", formatLabel, "BEST_OFFER", "Best Offer"],
  ])("%s label of %s", (_kind, lookup, code, label) => {
    expect(lookup(code)).toBe(label);
  });

  it.each([
    ["marketplace", marketplaceColor, "MERCARI", "#FF0211"],
    ["marketplace", marketplaceColor, "OTHER", "#6B7280"],
    ["status", statusColor, "SOLD", "#F1C40F"],
    ["status", statusColor, "ENDED", "#EF4444"],
  ])("%s colour of %s", (_kind, lookup, code, color) => {
    expect(lookup(code)).toBe(color);
  });

  // A code the service sends but this build does not know: empty label, no colour.
  it.each(["ETSY", "", "ebay", "constructor", "toString", "__proto__", null, undefined])("unknown code %s", (code) => {
    for (const label of [marketplaceLabel, statusLabel, conditionLabel, formatLabel]) expect(label(code)).toBe("");
    for (const color of [marketplaceColor, statusColor]) expect(color(code)).toBeUndefined();
    expect(paleTint(marketplaceColor(code))).toBeUndefined();
  });
});

describe("paleTint", () => {
  it("appends the alpha byte 0x20", () => {
    expect(paleTint("#0064D2")).toBe("#0064D220");
    expect(paleTint(STATUS_COLORS.ACTIVE)).toBe("#22C55E20");
  });
});
