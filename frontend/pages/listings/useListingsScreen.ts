import { useCallback, useEffect, useMemo, useReducer, useRef } from "react";
import { listingsApi, type ListingFilters } from "../../api/client";
import type { Listing, ListingStatus, Marketplace } from "../../api/records";
import { countListings, createListingSearch } from "./listingView";
import { initialListingsScreenState, listingsScreenReducer, type ViewMode } from "./listingsScreenState";
import { freshSampleListings } from "./sampleListings";
import { readSoldPriceAnswer, soldPriceDefault } from "./soldPrice";

/** What a card or row can do with its listing; the functions are stable for the screen's lifetime. */
export type ListingActions = {
  view: (listing: Listing) => void;
  edit: (listing: Listing) => void;
  remove: (listing: Listing) => Promise<void>;
  markSold: (listing: Listing) => Promise<void>;
};

async function fetchListings(marketplace: Marketplace | "", status: ListingStatus | ""): Promise<Listing[]> {
  const filters: ListingFilters = {};
  if (marketplace) filters.marketplace = marketplace;
  if (status) filters.status = status;
  const listings: unknown = await listingsApi.getAll(filters);
  // Anything but a list would break every view below; treat it like any other failed load.
  if (!Array.isArray(listings)) throw new TypeError("The service did not answer a list of listings");
  return listings as Listing[];
}

/** Runs `work` when the browser is idle after the next paint; returns the cancel. */
function afterPaint(work: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const idle = requestIdleCallback(work, { timeout: 1000 });
    return () => cancelIdleCallback(idle);
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  if (typeof requestAnimationFrame !== "function") {
    timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  const frame = requestAnimationFrame(() => (timer = setTimeout(work, 0)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

function isRecord(value: unknown): value is Listing {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The Listings screen's state, its loads and its listing actions. */
export function useListingsScreen() {
  const [state, dispatch] = useReducer(listingsScreenReducer, initialListingsScreenState);
  const loadCounter = useRef(0);
  const { marketplace, status, refreshCount } = state;

  useEffect(() => {
    const load = ++loadCounter.current;
    dispatch({ type: "loadStarted", load });
    fetchListings(marketplace, status).then(
      (listings) => dispatch({ type: "loadEnded", load, listings }),
      (error: unknown) => {
        console.error("Failed to load listings:", error);
        dispatch({ type: "loadEnded", load, listings: freshSampleListings(), samples: true });
      },
    );
    // No clean-up: an answer that arrives after the screen was left goes to a
    // reducer that no longer exists, and React drops it.
  }, [marketplace, status, refreshCount]);

  const search = useMemo(() => createListingSearch(state.listings), [state.listings]);
  // The search's per-list work (lower-casing every title and PWID) is done
  // once the list is on screen, so that neither the first list nor the first
  // keystroke waits for it.
  useEffect(() => afterPaint(search.prepare), [search]);
  const visibleListings = useMemo(() => search(state.searchText), [search, state.searchText]);
  const counts = useMemo(() => countListings(state.listings), [state.listings]);

  const actions = useMemo<ListingActions>(
    () => ({
      view: (listing) => console.info("View listing:", listing),
      edit: (listing) => console.info("Edit listing:", listing),
      remove: async (listing) => {
        if (!window.confirm("Are you sure you want to delete this listing?")) return;
        try {
          await listingsApi.delete(listing.id);
          dispatch({ type: "listingRemoved", id: listing.id });
        } catch (error) {
          console.error("Failed to delete listing:", error);
        }
      },
      markSold: async (listing) => {
        const answer = readSoldPriceAnswer(window.prompt("Enter sold price:", soldPriceDefault(listing.price)));
        if (answer.kind === "cancelled") return;
        if (answer.kind === "refused") {
          window.alert(answer.message);
          return;
        }
        try {
          const updated: unknown = await listingsApi.markSold(listing.id, answer.value);
          if (!isRecord(updated)) throw new TypeError("The service did not answer the updated listing");
          dispatch({ type: "listingReplaced", id: listing.id, listing: updated });
        } catch (error) {
          console.error("Failed to mark as sold:", error);
        }
      },
    }),
    [],
  );

  const setSearchText = useCallback((searchText: string) => dispatch({ type: "searchChanged", searchText }), []);
  const setMarketplace = useCallback(
    (value: Marketplace | "") => dispatch({ type: "marketplaceChanged", marketplace: value }),
    [],
  );
  const setStatus = useCallback((value: ListingStatus | "") => dispatch({ type: "statusChanged", status: value }), []);
  const clearFilters = useCallback(() => dispatch({ type: "filtersCleared" }), []);
  const toggleFilterPanel = useCallback(() => dispatch({ type: "filterPanelToggled" }), []);
  const refresh = useCallback(() => dispatch({ type: "refresh" }), []);
  const setViewMode = useCallback((viewMode: ViewMode) => dispatch({ type: "viewModeChanged", viewMode }), []);
  const openCreateDialog = useCallback(() => dispatch({ type: "createDialogChanged", open: true }), []);
  const closeCreateDialog = useCallback(() => dispatch({ type: "createDialogChanged", open: false }), []);

  return {
    state,
    visibleListings,
    counts,
    actions,
    setSearchText,
    setMarketplace,
    setStatus,
    clearFilters,
    toggleFilterPanel,
    refresh,
    setViewMode,
    openCreateDialog,
    closeCreateDialog,
  };
}
