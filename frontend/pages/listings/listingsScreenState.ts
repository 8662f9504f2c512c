import type { Listing, ListingStatus, Marketplace } from "../../api/records";

export type ViewMode = "cards" | "table";

export type ListingsScreenState = {
  listings: readonly Listing[];
  /** Set while the listings are the built-in samples because the last load failed. */
  showingSamples: boolean;
  loading: boolean;
  searchText: string;
  /** Empty for all marketplaces. */
  marketplace: Marketplace | "";
  /** Empty for all statuses. */
  status: ListingStatus | "";
  filterPanelShown: boolean;
  viewMode: ViewMode;
  createDialogOpen: boolean;
  /** Bumped by Refresh; with the two filters it decides when a load runs. */
  refreshCount: number;
  /** The newest load started. An older load's answer is dropped when it arrives. */
  currentLoad: number;
};

export const initialListingsScreenState: ListingsScreenState = {
  listings: [],
  showingSamples: false,
  loading: true,
  searchText: "",
  marketplace: "",
  status: "",
  filterPanelShown: false,
  viewMode: "cards",
  createDialogOpen: false,
  refreshCount: 0,
  currentLoad: 0,
};

export type ListingsScreenAction =
  | { type: "loadStarted"; load: number }
  | { type: "loadEnded"; load: number; listings: readonly Listing[]; samples?: boolean }
  | { type: "refresh" }
  | { type: "listingRemoved"; id: string }
  | { type: "listingReplaced"; id: string; listing: Listing }
  | { type: "searchChanged"; searchText: string }
  | { type: "marketplaceChanged"; marketplace: Marketplace | "" }
  | { type: "statusChanged"; status: ListingStatus | "" }
  | { type: "filtersCleared" }
  | { type: "filterPanelToggled" }
  | { type: "viewModeChanged"; viewMode: ViewMode }
  | { type: "createDialogChanged"; open: boolean };

export function listingsScreenReducer(state: ListingsScreenState, action: ListingsScreenAction): ListingsScreenState {
  switch (action.type) {
    case "loadStarted":
      return { ...state, loading: true, currentLoad: action.load };
    case "loadEnded":
      // A newer filter wins: a slow answer for an older one must not overwrite it.
      if (action.load !== state.currentLoad) return state;
      return { ...state, loading: false, listings: action.listings, showingSamples: action.samples === true };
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
    case "searchChanged":
      return { ...state, searchText: action.searchText };
    // Returning the same state for an unchanged filter is what keeps the
    // screen from reloading when the value already held is chosen again.
    case "marketplaceChanged":
      return action.marketplace === state.marketplace ? state : { ...state, marketplace: action.marketplace };
    case "statusChanged":
      return action.status === state.status ? state : { ...state, status: action.status };
    case "filtersCleared":
      return state.marketplace === "" && state.status === "" ? state : { ...state, marketplace: "", status: "" };
    case "filterPanelToggled":
      return { ...state, filterPanelShown: !state.filterPanelShown };
    case "viewModeChanged":
      return action.viewMode === state.viewMode ? state : { ...state, viewMode: action.viewMode };
    case "createDialogChanged":
      return action.open === state.createDialogOpen ? state : { ...state, createDialogOpen: action.open };
  }
}
