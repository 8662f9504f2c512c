import { LISTING_STATUSES, MARKETPLACES, type Listing, type ListingStatus, type Marketplace } from "../../api/records";
import { NO_PRICE_RANGE, SORT_KEYS, type ListingSort, type PriceRange } from "./listingArrangement";

export type ViewMode = "cards" | "table";

export type ListingsScreenState = {
  listings: readonly Listing[];
  /** Set while the listings are the built-in samples because the last load failed. */
  showingSamples: boolean;
  searchText: string;
  /** Empty for all marketplaces. */
  marketplace: Marketplace | "";
  /** Empty for all statuses. */
  status: ListingStatus | "";
  filterPanelShown: boolean;
  /** Narrows the listings held, as the search does: no load. */
  priceRange: PriceRange;
  /** The order of both views; null for the service's. */
  sort: ListingSort;
  viewMode: ViewMode;
  createDialogOpen: boolean;
  /** Bumped by Refresh; with the two filters it decides when a load runs. */
  refreshCount: number;
};

export const initialListingsScreenState: ListingsScreenState = {
  listings: [],
  showingSamples: false,
  searchText: "",
  marketplace: "",
  status: "",
  filterPanelShown: false,
  priceRange: NO_PRICE_RANGE,
  sort: null,
  viewMode: "cards",
  createDialogOpen: false,
  refreshCount: 0,
};

export type ListingsScreenAction =
  | { type: "loaded"; listings: readonly Listing[]; samples: boolean }
  | { type: "refresh" }
  | { type: "listingRemoved"; id: string }
  | { type: "listingReplaced"; id: string; listing: Listing }
  | { type: "listingsAdded"; listings: readonly Listing[] }
  | { type: "listingsChanged"; replaced: readonly Listing[]; removedIds: readonly string[] }
  | { type: "searchChanged"; searchText: string }
  | { type: "marketplaceChanged"; marketplace: Marketplace | "" }
  | { type: "statusChanged"; status: ListingStatus | "" }
  | { type: "priceRangeChanged"; priceRange: PriceRange }
  | { type: "sortChanged"; sort: ListingSort }
  | { type: "filtersCleared" }
  | { type: "filterPanelToggled" }
  | { type: "viewModeChanged"; viewMode: ViewMode }
  | { type: "createDialogChanged"; open: boolean };

export function listingsScreenReducer(state: ListingsScreenState, action: ListingsScreenAction): ListingsScreenState {
  switch (action.type) {
    // Only the newest load's answer arrives here: the shared load hook drops older ones.
    case "loaded":
      return { ...state, listings: action.listings, showingSamples: action.samples };
    case "refresh":
      return { ...state, refreshCount: state.refreshCount + 1 };
    case "listingRemoved": {
      const listings = state.listings.filter((listing) => listing.id !== action.id);
      return listings.length === state.listings.length ? state : { ...state, listings };
    }
    case "listingReplaced": {
      if (!state.listings.some((listing) => listing.id === action.id)) return state;
      return {
        ...state,
        listings: state.listings.map((listing) => (listing.id === action.id ? action.listing : listing)),
      };
    }
    case "listingsChanged": {
      // One pass for a whole bulk answer: a thousand single replacements would each copy the list.
      if (action.replaced.length === 0 && action.removedIds.length === 0) return state;
      const replaced = new Map(action.replaced.map((listing) => [listing.id, listing]));
      const removed = new Set(action.removedIds);
      const listings = state.listings
        .filter((listing) => !removed.has(listing.id))
        .map((listing) => replaced.get(listing.id) ?? listing);
      return { ...state, listings };
    }
    case "listingsAdded": {
      // Newest first; a listing already held (a reload raced the answer) is not shown twice.
      const added = new Set(action.listings.map((listing) => listing.id));
      return { ...state, listings: [...action.listings, ...state.listings.filter((listing) => !added.has(listing.id))] };
    }
    case "searchChanged":
      return { ...state, searchText: action.searchText };
    // Returning the same state for an unchanged filter is what keeps the
    // screen from reloading when the value already held is chosen again.
    case "marketplaceChanged":
      return action.marketplace === state.marketplace ? state : { ...state, marketplace: action.marketplace };
    case "statusChanged":
      return action.status === state.status ? state : { ...state, status: action.status };
    case "priceRangeChanged":
      return { ...state, priceRange: action.priceRange };
    case "sortChanged":
      return { ...state, sort: action.sort };
    case "filtersCleared": {
      const noRange = state.priceRange.from === "" && state.priceRange.to === "";
      if (state.marketplace === "" && state.status === "" && noRange) return state;
      return { ...state, marketplace: "", status: "", priceRange: NO_PRICE_RANGE };
    }
    case "filterPanelToggled":
      return { ...state, filterPanelShown: !state.filterPanelShown };
    case "viewModeChanged":
      return action.viewMode === state.viewMode ? state : { ...state, viewMode: action.viewMode };
    case "createDialogChanged":
      return action.open === state.createDialogOpen ? state : { ...state, createDialogOpen: action.open };
  }
}

/** The part of the screen that Back from a listing's details brings back. */
export type ListingsViewSnapshot = Pick<
  ListingsScreenState,
  "searchText" | "marketplace" | "status" | "filterPanelShown" | "priceRange" | "sort" | "viewMode"
> & { scrollTop: number };

export function snapshotOf(state: ListingsScreenState, scrollTop: number): ListingsViewSnapshot {
  const { searchText, marketplace, status, filterPanelShown, priceRange, sort, viewMode } = state;
  return { searchText, marketplace, status, filterPanelShown, priceRange, sort, viewMode, scrollTop };
}

const VIEW_MODES: readonly string[] = ["cards", "table"];

/**
 * The screen's first state, with a snapshot kept in the browser's history
 * when there is one. The snapshot comes from the history entry, which a page
 * can be handed by anyone: only well-formed members are taken.
 */
export function initialStateFrom(saved: unknown): ListingsScreenState {
  if (typeof saved !== "object" || saved === null) return initialListingsScreenState;
  const view = saved as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  const oneOf = <Code extends string>(codes: readonly Code[], value: unknown): Code | "" =>
    (codes as readonly unknown[]).includes(value) ? (value as Code) : "";
  return {
    ...initialListingsScreenState,
    searchText: text(view.searchText),
    marketplace: oneOf(MARKETPLACES, view.marketplace),
    status: oneOf(LISTING_STATUSES, view.status),
    filterPanelShown: view.filterPanelShown === true,
    priceRange: priceRangeFrom(view.priceRange),
    sort: sortFrom(view.sort),
    viewMode: VIEW_MODES.includes(text(view.viewMode)) ? (view.viewMode as ViewMode) : "cards",
  };
}

function priceRangeFrom(saved: unknown): PriceRange {
  if (typeof saved !== "object" || saved === null) return NO_PRICE_RANGE;
  const { from, to } = saved as Record<string, unknown>;
  return { from: typeof from === "string" ? from : "", to: typeof to === "string" ? to : "" };
}

function sortFrom(saved: unknown): ListingSort {
  if (typeof saved !== "object" || saved === null) return null;
  const { key, direction } = saved as Record<string, unknown>;
  if (!(SORT_KEYS as readonly unknown[]).includes(key)) return null;
  if (direction !== "ascending" && direction !== "descending") return null;
  return { key: key as (typeof SORT_KEYS)[number], direction };
}

/** Whether the service would have sent `listing` for the screen's filters. */
export function passesFilters(listing: Listing, state: Pick<ListingsScreenState, "marketplace" | "status">): boolean {
  return (state.marketplace === "" || listing.marketplace === state.marketplace) && (state.status === "" || listing.status === state.status);
}
