import { describe, expect, it } from "vitest";
import type { Listing } from "../../api/records";
import {
  NO_PRICE_RANGE,
  arrangeListings,
  inPriceRange,
  nextSort,
  readPriceBound,
  sortListings,
  type ListingSort,
  type PriceRange,
} from "./listingArrangement";

const make = (id: string, fields: Partial<Listing> = {}): Listing => ({
  id,
  pwid: `PWID${id}`,
  marketplace: "EBAY",
  title: `Item ${id}`,
  price: 10,
  condition: "GOOD",
  status: "ACTIVE",
  ...fields,
});

// In the service's order, newest first.
const HELD: Listing[] = [
  make("a", { title: "item 10 lamp", price: 50, views: 7, createdAt: "2026-12-05T10:00:00Z", updatedAt: "2026-12-06T10:00:00Z" }),
  make("b", { title: "Item 9 desk", price: 49.99, views: 120, createdAt: "2026-12-04T10:00:00Z", updatedAt: "2026-12-28T10:00:00Z" }),
  make("c", { title: "Armchair", price: 250, createdAt: "2026-12-03T10:00:00Z", updatedAt: "2026-12-04T10:00:00Z" }),
  make("d", { title: "armchair", price: 50, views: 7, createdAt: "2026-12-02T10:00:00Z" }),
  make("e", { title: "Zither", price: 0.5, views: 3, createdAt: "not a date" }),
];
const ids = (listings: readonly Listing[]) => listings.map((listing) => listing.id).join("");

describe("the price range", () => {
  it.each<[string, PriceRange, string]>([
    ["no bound", NO_PRICE_RANGE, "abcde"],
    ["from only, the bound included", { from: "50", to: "" }, "acd"],
    ["to only, the bound included", { from: "", to: "49.99" }, "be"],
    ["both bounds", { from: "1", to: "50" }, "abd"],
    ["one price", { from: "50", to: "50" }, "ad"],
    ["bounds the wrong way round find nothing", { from: "100", to: "10" }, ""],
    ["spaces around a bound", { from: " 200 ", to: "" }, "c"],
    ["a bound that is not a number is none", { from: "abc", to: "-" }, "abcde"],
    ["a fractional bound", { from: "0.25", to: "0.75" }, "e"],
  ])("%s", (_, range, expected) => {
    expect(ids(inPriceRange(HELD, range))).toBe(expected);
  });

  it("hands back the list itself when it has no bound", () => {
    expect(inPriceRange(HELD, { from: " ", to: "" })).toBe(HELD);
  });

  it("leaves out a listing whose price is not a number when a bound is set", () => {
    const odd = make("x", { price: "cheap" as unknown as number });
    expect(ids(inPriceRange([odd, HELD[0]], { from: "0", to: "" }))).toBe("a");
  });

  it.each([
    ["", null],
    ["  ", null],
    ["12.5", 12.5],
    ["0", 0],
    ["1e400", null],
    ["twelve", null],
  ])("reads the bound %j as %s", (text, bound) => {
    expect(readPriceBound(text)).toBe(bound);
  });
});

describe("the order", () => {
  it.each<[string, ListingSort, string]>([
    ["none: the service's order", null, "abcde"],
    ["price, cheapest first; ties keep their order", { key: "price", direction: "ascending" }, "ebadc"],
    ["price, dearest first; ties keep their order", { key: "price", direction: "descending" }, "cadbe"],
    ["created, newest first; no date goes last", { key: "created", direction: "descending" }, "abcde"],
    ["created, oldest first; no date still last", { key: "created", direction: "ascending" }, "dcbae"],
    ["updated, newest first", { key: "updated", direction: "descending" }, "bacde"],
    ["updated, oldest first", { key: "updated", direction: "ascending" }, "cabde"],
    ["views, most first; none counts as 0", { key: "views", direction: "descending" }, "badec"],
    ["views, fewest first", { key: "views", direction: "ascending" }, "ceadb"],
    ["title, A to Z: case aside, numbers as numbers", { key: "title", direction: "ascending" }, "cdbae"],
    ["title, Z to A", { key: "title", direction: "descending" }, "eabcd"],
  ])("%s", (_, sort, expected) => {
    expect(ids(sortListings(HELD, sort))).toBe(expected);
  });

  it("leaves the held list as it was", () => {
    const held = [...HELD];
    sortListings(held, { key: "price", direction: "ascending" });
    expect(held).toEqual(HELD);
  });

  it("orders what the price range keeps", () => {
    expect(ids(arrangeListings(HELD, { from: "50", to: "" }, { key: "price", direction: "descending" }))).toBe("cad");
  });
});

describe("a column header pressed", () => {
  it.each<[string, ListingSort, Parameters<typeof nextSort>[1], ListingSort]>([
    ["orders by price, cheapest first", null, "price", { key: "price", direction: "ascending" }],
    ["orders by views, most first", null, "views", { key: "views", direction: "descending" }],
    ["turns its own order round", { key: "title", direction: "ascending" }, "title", { key: "title", direction: "descending" }],
    ["and back", { key: "title", direction: "descending" }, "title", { key: "title", direction: "ascending" }],
    ["takes over from another column", { key: "views", direction: "ascending" }, "price", { key: "price", direction: "ascending" }],
  ])("%s", (_, current, key, expected) => {
    expect(nextSort(current, key)).toEqual(expected);
  });
});
