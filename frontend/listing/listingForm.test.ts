import { describe, expect, it } from "vitest";
import type { Listing } from "../api/records";
import {
  changedMembers,
  emptyListingForm,
  listingFormFromListing,
  newListingFromForm,
  validateListingForm,
  type ListingFormField,
  type ListingFormValues,
} from "./listingForm";

const valid: ListingFormValues = {
  title: "Desk lamp",
  marketplace: "EBAY",
  price: "24.99",
  condition: "GOOD",
  pwid: "PWID000000042",
  internalPalletId: "",
  description: "",
};

describe("checks before sending", () => {
  // [field, value, message or undefined when the value passes]
  const cases: [ListingFormField, string, string | undefined][] = [
    ["title", "Desk lamp", undefined],
    ["title", "x".repeat(80), undefined],
    ["title", `  ${"x".repeat(80)}  `, undefined],
    ["title", "é".repeat(80), undefined],
    ["title", "", "Title is required"],
    ["title", "   ", "Title is required"],
    ["title", "x".repeat(81), "Title must be at most 80 characters"],
    ["marketplace", "AMAZON", undefined],
    ["marketplace", "", "Choose a marketplace"],
    ["marketplace", "EBAY'; --", "Choose a marketplace"],
    ["condition", "FOR_PARTS", undefined],
    ["condition", "", "Choose a condition"],
    ["price", "24.99", undefined],
    ["price", "24.9", undefined],
    ["price", "24.", undefined],
    ["price", "0.01", undefined],
    ["price", " 249 ", undefined],
    ["price", ".5", undefined],
    ["price", "", "Price is required"],
    ["price", "   ", "Price is required"],
    ["price", "0", "Price must be greater than 0"],
    ["price", "0.00", "Price must be greater than 0"],
    ["price", "-5", "Price must be greater than 0"],
    ["price", "24.999", "Price can have at most two decimals"],
    ["price", "abc", "Price must be a number"],
    ["price", "1e3", "Price must be a number"],
    ["price", "12,50", "Price must be a number"],
    ["price", "Infinity", "Price must be a number"],
    ["pwid", "PWID000000042", undefined],
    ["pwid", "", "PWID is required"],
    ["pwid", " \t ", "PWID is required"],
    ["internalPalletId", "", undefined],
    ["internalPalletId", "PAL-2026-07", undefined],
    ["internalPalletId", "p".repeat(64), undefined],
    ["internalPalletId", `  ${"p".repeat(64)}  `, undefined],
    ["internalPalletId", "p".repeat(65), "Pallet must be at most 64 characters"],
    ["description", "", undefined],
    ["description", "x".repeat(5000), undefined],
    ["description", "x".repeat(5001), "Description must be at most 5,000 characters"],
  ];

  it.each(cases)("%s %j gives %s", (field, value, message) => {
    const errors = validateListingForm({ ...valid, [field]: value });
    expect(errors).toEqual(message === undefined ? {} : { [field]: message });
  });

  it("reports a number field's unreadable text as not a number, not as missing", () => {
    expect(validateListingForm({ ...valid, price: "" }, { priceUnreadable: true })).toEqual({ price: "Price must be a number" });
  });

  it("reports every failing field at once", () => {
    expect(Object.keys(validateListingForm(emptyListingForm()))).toEqual(["title", "price", "pwid"]);
  });
});

describe("the body sent", () => {
  it("trims title and PWID, sends the price as a number and leaves out an empty description", () => {
    expect(newListingFromForm({ ...valid, title: "  Desk lamp ", pwid: " PWID1 ", price: "24.50" })).toEqual({
      title: "Desk lamp",
      marketplace: "EBAY",
      price: 24.5,
      condition: "GOOD",
      pwid: "PWID1",
    });
  });

  it.each([
    ["a pallet, trimmed", " PAL-7 ", { internalPalletId: "PAL-7" }],
    ["no pallet for an empty field", "", {}],
    ["no pallet for white space alone", "   ", {}],
  ] as const)("sends %s", (_name, pallet, extra) => {
    expect(newListingFromForm({ ...valid, internalPalletId: pallet })).toEqual({
      title: "Desk lamp",
      marketplace: "EBAY",
      price: 24.99,
      condition: "GOOD",
      pwid: "PWID000000042",
      ...extra,
    });
  });

  it("carries a template's format and the description as typed", () => {
    const form = emptyListingForm({ marketplace: "MERCARI", condition: "NEW", format: "AUCTION", title: "T", description: "Line 1\nLine 2" });
    expect(newListingFromForm({ ...form, price: "5", pwid: "P" })).toEqual({
      title: "T",
      marketplace: "MERCARI",
      price: 5,
      condition: "NEW",
      pwid: "P",
      format: "AUCTION",
      description: "Line 1\nLine 2",
    });
  });
});

describe("changed members of an edit", () => {
  const listing: Listing = {
    id: "7",
    pwid: "PWID000000007",
    marketplace: "EBAY",
    title: "Desk lamp",
    price: 24.5,
    condition: "GOOD",
    status: "ACTIVE",
    format: "FIXED_PRICE",
    description: "Brass",
    internalPalletId: "PAL-7",
  };
  const form = listingFormFromListing(listing);

  it.each([
    ["nothing changed", {}, {}],
    ["the same price written differently", { price: "24.50" }, {}],
    ["a title with spaces around it only", { title: " Desk lamp " }, {}],
    ["the price", { price: "19" }, { price: 19 }],
    ["the title, trimmed", { title: " Brass lamp " }, { title: "Brass lamp" }],
    ["marketplace and condition", { marketplace: "AMAZON", condition: "NEW" }, { marketplace: "AMAZON", condition: "NEW" }],
    ["the PWID", { pwid: "PWID000000008" }, { pwid: "PWID000000008" }],
    ["the description", { description: "Brass, 1960s" }, { description: "Brass, 1960s" }],
    ["a cleared description", { description: "  " }, { description: "" }],
    ["the same pallet with spaces around it", { internalPalletId: " PAL-7 " }, {}],
    ["the pallet, trimmed", { internalPalletId: " PAL-8 " }, { internalPalletId: "PAL-8" }],
    ["an emptied pallet, as null to remove it", { internalPalletId: "  " }, { internalPalletId: null }],
  ] as const)("%s", (_name, edit, changes) => {
    expect(changedMembers(listing, { ...form, ...edit })).toEqual(changes);
  });

  it("sends no description or pallet for a listing that had none and still has none", () => {
    const bare = { ...listing, description: undefined, internalPalletId: undefined };
    expect(changedMembers(bare, listingFormFromListing(bare))).toEqual({});
  });

  it("sends a pallet given to a listing that had none", () => {
    const bare = { ...listing, internalPalletId: undefined };
    expect(changedMembers(bare, { ...listingFormFromListing(bare), internalPalletId: "PAL-9" })).toEqual({ internalPalletId: "PAL-9" });
  });
});

describe("the item's cost", () => {
  const listing: Listing = {
    id: "7",
    pwid: "PWID7",
    marketplace: "EBAY",
    title: "Desk lamp",
    price: 24.5,
    condition: "GOOD",
    status: "ACTIVE",
    costOfGoods: 3.5,
  };
  const form = listingFormFromListing(listing);

  it.each([
    ["the same cost written differently", "3.50", {}],
    ["a new cost", " 4.25 ", { costOfGoods: 4.25 }],
    ["a cost of nothing", "0", { costOfGoods: 0 }],
    ["an emptied cost, as null to remove it", " ", { costOfGoods: null }],
  ] as const)("an edit sends %s", (_name, cost, changes) => {
    expect(changedMembers(listing, { ...form, costOfGoods: cost })).toEqual(changes);
  });

  it.each([
    ["-0.01", "Cost must be 0 or more"],
    ["3.555", "Cost can have at most two decimals"],
    ["three", "Cost must be a number"],
    ["", undefined],
  ])("checks %j: %s", (cost, message) => {
    expect(validateListingForm({ ...valid, costOfGoods: cost })).toEqual(message ? { costOfGoods: message } : {});
  });

  it("reports a number field's unreadable cost as not a number", () => {
    expect(validateListingForm({ ...valid, costOfGoods: "" }, { costUnreadable: true })).toEqual({ costOfGoods: "Cost must be a number" });
  });
});
