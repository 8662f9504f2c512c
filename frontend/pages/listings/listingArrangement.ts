import type { Listing } from "../../api/records";
import { listingTitle, viewCount } from "../../listing/listingView";

/** What the listings can be put in order by. */
export const SORT_KEYS = ["price", "created", "updated", "views", "title"] as const;
export type SortKey = (typeof SORT_KEYS)[number];
export type SortDirection = "ascending" | "descending";
/** Null keeps the service's order: the newest listing first. */
export type ListingSort = { key: SortKey; direction: SortDirection } | null;

/** The price range as typed; an empty bound (or one that is not a number) is no bound. */
export type PriceRange = { from: string; to: string };

export const NO_PRICE_RANGE: PriceRange = { from: "", to: "" };

/** The way a column goes first: cheapest, A to Z, but most viewed and newest. */
export const FIRST_DIRECTION: Readonly<Record<SortKey, SortDirection>> = {
  price: "ascending",
  created: "descending",
  updated: "descending",
  views: "descending",
  title: "ascending",
};

/** A bound of the price range, or null for none. */
export function readPriceBound(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** The listings priced within the range, both ends included, in their order; the list itself when the range has no bound. */
export function inPriceRange(listings: readonly Listing[], range: PriceRange): readonly Listing[] {
  const from = readPriceBound(range.from);
  const to = readPriceBound(range.to);
  if (from === null && to === null) return listings;
  return listings.filter((listing) => {
    const price = listing.price;
    if (typeof price !== "number" || !Number.isFinite(price)) return false;
    return (from === null || price >= from) && (to === null || price <= to);
  });
}

const titleOrder = new Intl.Collator("en-US", { sensitivity: "base", numeric: true });

function timeOf(stamp: string | undefined): number | null {
  if (typeof stamp !== "string") return null;
  const time = Date.parse(stamp);
  return Number.isNaN(time) ? null : time;
}

function priceOf(listing: Listing): number | null {
  return typeof listing.price === "number" && Number.isFinite(listing.price) ? listing.price : null;
}

/** Each key's figure of a listing; null where the listing has none. */
const FIGURE: Readonly<Record<Exclude<SortKey, "title">, (listing: Listing) => number | null>> = {
  price: priceOf,
  created: (listing) => timeOf(listing.createdAt),
  updated: (listing) => timeOf(listing.updatedAt),
  views: viewCount,
};

/**
 * The listings in the order asked for. Listings that tie keep the order they
 * had, and one without the figure (no date, a malformed price) goes last
 * either way, so that turning the order round does not bring it to the top.
 * The list itself when no order is asked for.
 */
export function sortListings(listings: readonly Listing[], sort: ListingSort): readonly Listing[] {
  if (sort === null) return listings;
  const sign = sort.direction === "ascending" ? 1 : -1;
  if (sort.key === "title") {
    const titles = new Map(listings.map((listing) => [listing, listingTitle(listing)]));
    return [...listings].sort((a, b) => sign * titleOrder.compare(titles.get(a)!, titles.get(b)!));
  }
  const figure = FIGURE[sort.key];
  const figures = new Map(listings.map((listing) => [listing, figure(listing)]));
  return [...listings].sort((a, b) => {
    const [x, y] = [figures.get(a)!, figures.get(b)!];
    if (x === null || y === null) return x === y ? 0 : x === null ? 1 : -1;
    return sign * (x - y);
  });
}

/** What the screen shows of the listings its search found: those in the price range, in the order asked for. */
export function arrangeListings(listings: readonly Listing[], range: PriceRange, sort: ListingSort): readonly Listing[] {
  return sortListings(inPriceRange(listings, range), sort);
}

/** The order a column header asks for when pressed: its first way round, or the other way when it already orders. */
export function nextSort(current: ListingSort, key: SortKey): ListingSort {
  if (current?.key === key) return { key, direction: current.direction === "ascending" ? "descending" : "ascending" };
  return { key, direction: FIRST_DIRECTION[key] };
}
