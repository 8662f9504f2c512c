import { describe, expect, it } from "vitest";
import type { Listing } from "../api/records";
import { listingPwid, listingTitle, showsOriginalPrice, viewCount } from "./listingView";

function listing(changes: Partial<Listing>): Listing {
  return { id: "1", pwid: "PWID000000001", marketplace: "EBAY", title: "AirPods Pro", price: 299.99, condition: "NEW", status: "ACTIVE", ...changes };
}

describe("the struck-through earlier price", () => {
  it.each([
    [{ price: 299.99, originalPrice: 349.99 }, true],
    [{ price: 299.99, originalPrice: 299.99 }, false],
    [{ price: 299.99, originalPrice: 0 }, false],
    [{ price: 299.99, originalPrice: undefined }, false],
    [{ price: 10, originalPrice: 5 }, true],
  ])("%j shows it: %s", (prices, shown) => {
    expect(showsOriginalPrice(listing(prices))).toBe(shown);
  });
});

it("shows 0 views when the record has none", () => {
  expect(viewCount(listing({ views: undefined }))).toBe(0);
  expect(viewCount(listing({ views: 145 }))).toBe(145);
});

it("reads a missing or non-text title or pwid as empty text", () => {
  const broken = { ...listing({}), title: undefined, pwid: 42 } as unknown as Listing;
  expect([listingTitle(broken), listingPwid(broken)]).toEqual(["", ""]);
  expect([listingTitle(listing({})), listingPwid(listing({}))]).toEqual(["AirPods Pro", "PWID000000001"]);
});
