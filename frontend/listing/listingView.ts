import type { Listing } from "../api/records";

// The service must send title and pwid, but one malformed record should not
// take the whole screen down: a missing or non-text value reads as empty.
function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function listingTitle(listing: Listing): string {
  return text(listing.title);
}

export function listingPwid(listing: Listing): string {
  return text(listing.pwid);
}

/** An earlier price is worth striking through only when it says something: present, not 0, not the current price. */
export function showsOriginalPrice(listing: Listing): listing is Listing & { originalPrice: number } {
  const original = listing.originalPrice;
  return typeof original === "number" && original !== 0 && original !== listing.price;
}

export function viewCount(listing: Listing): number {
  return typeof listing.views === "number" ? listing.views : 0;
}
