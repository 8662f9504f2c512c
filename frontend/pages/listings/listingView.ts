import type { Listing } from "../../api/records";

export type ListingCounts = {
  total: number;
  active: number;
  drafts: number;
  sold: number;
  ended: number;
};

/** The figures of the count tiles. Statuses without a tile (RELISTED, unknown codes) count in the total only. */
export function countListings(listings: readonly Listing[]): ListingCounts {
  const counts: ListingCounts = { total: listings.length, active: 0, drafts: 0, sold: 0, ended: 0 };
  for (const listing of listings) {
    switch (listing.status) {
      case "ACTIVE":
        counts.active++;
        break;
      case "DRAFT":
        counts.drafts++;
        break;
      case "SOLD":
        counts.sold++;
        break;
      case "ENDED":
        counts.ended++;
        break;
    }
  }
  return counts;
}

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

/**
 * Builds the search over one list of listings. Lower-casing every title and
 * PWID is the expensive part, so it happens once per list rather than once
 * per keystroke. The returned function keeps the listings' order, uses the
 * search text exactly as typed (no trimming) and returns the list itself when
 * the text is empty.
 */
export function createListingSearch(listings: readonly Listing[]): (searchText: string) => readonly Listing[] {
  const titles = listings.map((listing) => listingTitle(listing).toLowerCase());
  const pwids = listings.map((listing) => listingPwid(listing).toLowerCase());
  return (searchText) => {
    if (searchText === "") return listings;
    const needle = searchText.toLowerCase();
    const found: Listing[] = [];
    for (let i = 0; i < listings.length; i++) {
      if (titles[i].includes(needle) || pwids[i].includes(needle)) found.push(listings[i]);
    }
    return found;
  };
}

/** An earlier price is worth striking through only when it says something: present, not 0, not the current price. */
export function showsOriginalPrice(listing: Listing): listing is Listing & { originalPrice: number } {
  const original = listing.originalPrice;
  return typeof original === "number" && original !== 0 && original !== listing.price;
}

export function viewCount(listing: Listing): number {
  return typeof listing.views === "number" ? listing.views : 0;
}
