import type { Listing } from "../../api/records";
import { listingPwid, listingTitle } from "../../listing/listingView";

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

/** How many recent search results one list keeps, so that Backspace finds its answer ready. */
const REMEMBERED_SEARCHES = 32;

/** The search over one list of listings; `prepare` does its per-list work ahead of the first search. */
export type ListingSearch = ((searchText: string) => readonly Listing[]) & { prepare: () => void };

/**
 * Builds the search over one list of listings. The returned function keeps
 * the listings' order, uses the search text exactly as typed (no trimming)
 * and returns the list itself when the text is empty.
 *
 * A seller may hold thousands of listings and the list narrows on every
 * keystroke, so the work is kept off the keystroke where it can be: titles
 * and PWIDs are lower-cased once per list (by `prepare`, which the screen
 * calls once the list is on screen, or else on the first search); a longer
 * text only looks through what a shorter text it contains already found
 * (anything that contains "sony" contains "son"); and recent answers are
 * kept for the way back.
 */
export function createListingSearch(listings: readonly Listing[]): ListingSearch {
  let titles: string[] = [];
  let pwids: string[] = [];
  let all: number[] | null = null;
  const found = new Map<string, { indexes: number[]; listings: readonly Listing[] }>();

  const prepare = () => {
    if (all) return;
    titles = listings.map((listing) => listingTitle(listing).toLowerCase());
    pwids = listings.map((listing) => listingPwid(listing).toLowerCase());
    all = listings.map((_, index) => index);
  };

  const search = (searchText: string): readonly Listing[] => {
    if (searchText === "") return listings;
    prepare();
    const needle = searchText.toLowerCase();
    const known = found.get(needle);
    if (known) return known.listings;

    let candidates = all!;
    for (const [shorter, result] of found) {
      if (result.indexes.length < candidates.length && needle.includes(shorter)) candidates = result.indexes;
    }
    const indexes = candidates.filter((i) => titles[i].includes(needle) || pwids[i].includes(needle));
    const result = { indexes, listings: indexes.map((i) => listings[i]) };
    if (found.size >= REMEMBERED_SEARCHES) found.delete(found.keys().next().value!);
    found.set(needle, result);
    return result.listings;
  };
  return Object.assign(search, { prepare });
}
