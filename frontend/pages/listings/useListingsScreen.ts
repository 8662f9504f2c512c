import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { listingsApi, type ImportAnswer, type ListingFilters } from "../../api/client";
import type { Listing, ListingStatus, Marketplace } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { formatPrice } from "../../ui/format";
import { useNotices } from "../../ui/Notice";
import { crossListNoticeText, type LifecycleAction } from "../../listing/listingLifecycle";
import { countListings, createListingSearch } from "./listingSearch";
import { arrangeListings, inPriceRange, type ListingSort, type PriceRange } from "./listingArrangement";
import {
  initialStateFrom,
  listingsScreenReducer,
  passesFilters,
  snapshotOf,
  type ViewMode,
} from "./listingsScreenState";
import { freshSampleListings } from "./sampleListings";
import { findScrollParent } from "../../ui/scrollParent";
import { importNoticeText } from "./csv/listingCsv";
import { useListingOperations, type ListingStore } from "../../listing/useListingOperations";
import { useEbayCategoryChooser } from "../../listing/EbayCategoryDialog";
import { listingDetailsPath } from "../../listing/listingPaths";

/** What a card or row can do with its listing; the functions are stable for the screen's lifetime. */
export type ListingActions = {
  view: (listing: Listing) => void;
  edit: (listing: Listing) => void;
  remove: (listing: Listing) => Promise<void>;
  markSold: (listing: Listing) => Promise<void>;
  lifecycle: (listing: Listing, action: LifecycleAction) => void;
  /** Tries the listing's failed marketplace steps again. */
  retrySync: (listing: Listing) => void;
};

/** The history entry's state that holds the list's view while its details are shown. */
export const LISTINGS_VIEW_KEY = "listingsView";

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

function scrollerOf(element: Element | null): { scrollTop: number; scrollTo?: (options: ScrollToOptions) => void } | null {
  const parent = findScrollParent(element);
  return parent === window ? document.scrollingElement : (parent as Element);
}

/** The Listings screen's state, its loads and its listing actions. */
export function useListingsScreen() {
  const location = useLocation();
  const navigate = useNavigate();
  const saved = (location.state as Record<string, unknown> | null)?.[LISTINGS_VIEW_KEY];
  const [screenState, dispatch] = useReducer(listingsScreenReducer, saved, initialStateFrom);
  const { marketplace, status, refreshCount } = screenState;
  const notices = useNotices();
  const rootRef = useRef<HTMLDivElement>(null);

  const [editing, setEditing] = useState<Listing | null>(null);
  const [pricing, setPricing] = useState<Listing | null>(null);
  const [crossListing, setCrossListing] = useState<Listing | null>(null);

  const { loading } = useServiceLoad({
    inputs: [marketplace, status, refreshCount],
    request: () => fetchListings(marketplace, status),
    failureLog: "Failed to load listings:",
    fallback: freshSampleListings,
    onData: (listings, samples) => dispatch({ type: "loaded", listings, samples }),
  });
  const state = useMemo(() => ({ ...screenState, loading }), [screenState, loading]);

  // Back from a listing's details: once the list is drawn again, return to where the user was.
  const pendingScroll = useRef(
    typeof saved === "object" && saved !== null ? Number((saved as Record<string, unknown>).scrollTop) || 0 : 0,
  );
  useLayoutEffect(() => {
    const target = pendingScroll.current;
    if (state.loading || target === 0) return;
    pendingScroll.current = 0;
    const scroller = scrollerOf(rootRef.current);
    if (!scroller) return;
    // The windowed list reaches its full height over the next frames (the
    // table learns its scroller after the first paint, later still on a busy
    // machine): keep placing it until the place can be reached, for three
    // seconds at most, and stop as soon as the user scrolls it elsewhere.
    let frame = 0;
    const started = performance.now();
    let placedAt: number | null = null;
    const place = () => {
      if (placedAt !== null && Math.abs(scroller.scrollTop - placedAt) > 1) return;
      scroller.scrollTop = target;
      placedAt = scroller.scrollTop;
      if (Math.abs(placedAt - target) > 1 && performance.now() - started < 3000) frame = requestAnimationFrame(place);
    };
    place();
    return () => cancelAnimationFrame(frame);
  }, [state.loading]);

  const search = useMemo(() => createListingSearch(state.listings), [state.listings]);
  // The search's per-list work (lower-casing every title and PWID) is done
  // once the list is on screen, so that neither the first list nor the first
  // keystroke waits for it.
  useEffect(() => afterPaint(search.prepare), [search]);
  const searched = useMemo(() => search(state.searchText), [search, state.searchText]);
  // The price range and the order act on what the screen holds, like the
  // search; the count tiles go on counting every listing held.
  const visibleListings = useMemo(
    () => arrangeListings(searched, state.priceRange, state.sort),
    [searched, state.priceRange, state.sort],
  );
  const counts = useMemo(() => countListings(state.listings), [state.listings]);

  // The actions run long after the render that made them; they read the screen as it is then.
  const latest = useRef(state);
  latest.current = state;
  const latestLocation = useRef(location);
  latestLocation.current = location;

  const store = useMemo<ListingStore>(
    () => ({
      find: (id) => latest.current.listings.find((listing) => listing.id === id),
      replace: (listing) => dispatch({ type: "listingReplaced", id: listing.id, listing }),
      remove: (id) => dispatch({ type: "listingRemoved", id }),
    }),
    [],
  );
  const category = useEbayCategoryChooser();
  const operations = useListingOperations(store, notices.show, { chooseCategory: category.choose });

  /** New listings go first when the filters would show them; otherwise a notice says where they went. */
  const addListings = useCallback(
    (listings: readonly Listing[], done: string) => {
      const shown = listings.filter((listing) => passesFilters(listing, latest.current));
      if (shown.length > 0) dispatch({ type: "listingsAdded", listings: shown });
      const them = listings.length === 1 ? "it" : "some of them";
      // The search narrows what is held; a new listing it does not match is held but not shown.
      const searched = createListingSearch(shown)(latest.current.searchText);
      const priced = inPriceRange(searched, latest.current.priceRange);
      if (shown.length < listings.length) notices.show(`${done}. The current filters hide ${them}.`);
      else if (searched.length < shown.length) notices.show(`${done}. The search hides ${them}.`);
      else if (priced.length < searched.length) notices.show(`${done}. The price range hides ${them}.`);
      else notices.show(`${done}.`);
    },
    [notices.show],
  );

  const actions = useMemo<ListingActions>(
    () => ({
      view: (listing) => {
        // The list's view rides on its own history entry, so Back (ours or the
        // browser's) finds the search, filters, view and place it left.
        const here = `${latestLocation.current.pathname}${latestLocation.current.search}`;
        const scrollTop = scrollerOf(rootRef.current)?.scrollTop ?? 0;
        navigate(here, { replace: true, state: { [LISTINGS_VIEW_KEY]: snapshotOf(latest.current, scrollTop) } });
        navigate(listingDetailsPath(listing.id), { state: { fromList: true } });
      },
      edit: (listing) => setEditing(listing),
      remove: async (listing) => {
        await operations.remove(listing);
      },
      markSold: operations.markSold,
      lifecycle: (listing, action) => {
        if (action === "publish") void operations.publish(listing);
        else if (action === "end") void operations.end(listing);
        else if (action === "relist") void operations.relist(listing);
        else if (action === "changePrice") setPricing(listing);
        else setCrossListing(listing);
      },
      retrySync: (listing) => void operations.retrySync(listing),
    }),
    [operations, navigate],
  );

  const created = useCallback(
    (listing: Listing) => {
      dispatch({ type: "createDialogChanged", open: false });
      addListings([listing], `Created "${listing.title}" as a draft`);
    },
    [addListings],
  );
  // The import's answer holds every row's listing as stored: those the list
  // holds take their new values and the new ones join it as they are,
  // instead of the whole list being fetched and parsed again. The answer is
  // in file order; the list shows the newest first, as a reload would.
  const imported = useCallback(
    ({ created, updated, listings }: ImportAnswer) => {
      const held = new Set(latest.current.listings.map((listing) => listing.id));
      const replaced = listings.filter((listing) => held.has(listing.id));
      const added = listings.filter((listing) => !held.has(listing.id)).reverse();
      dispatch({ type: "listingsChanged", replaced, removedIds: [] });
      const done = importNoticeText(created, updated);
      if (added.length > 0) addListings(added, done);
      else notices.show(`${done}.`);
    },
    [addListings, notices.show],
  );
  const savedListing = useCallback(
    (listing: Listing) => {
      setEditing(null);
      store.replace(listing);
      notices.show(`Saved "${listing.title}"`);
    },
    [store, notices.show],
  );
  const priceChanged = useCallback(
    (listing: Listing) => {
      setPricing(null);
      store.replace(listing);
      notices.show(`"${listing.title}" is now listed at ${formatPrice(listing.price)}`);
    },
    [store, notices.show],
  );
  const crossListed = useCallback(
    (listings: Listing[]) => {
      setCrossListing(null);
      addListings(listings, crossListNoticeText(listings));
    },
    [addListings],
  );
  const reload = useCallback((listing: Listing) => void operations.reload(listing.id), [operations]);
  const closeEdit = useCallback(() => setEditing(null), []);
  const closePricing = useCallback(() => setPricing(null), []);
  const closeCrossListing = useCallback(() => setCrossListing(null), []);

  const setSearchText = useCallback((searchText: string) => dispatch({ type: "searchChanged", searchText }), []);
  const setMarketplace = useCallback(
    (value: Marketplace | "") => dispatch({ type: "marketplaceChanged", marketplace: value }),
    [],
  );
  const setStatus = useCallback((value: ListingStatus | "") => dispatch({ type: "statusChanged", status: value }), []);
  const clearFilters = useCallback(() => dispatch({ type: "filtersCleared" }), []);
  const setPriceRange = useCallback((priceRange: PriceRange) => dispatch({ type: "priceRangeChanged", priceRange }), []);
  const setSort = useCallback((sort: ListingSort) => dispatch({ type: "sortChanged", sort }), []);
  const toggleFilterPanel = useCallback(() => dispatch({ type: "filterPanelToggled" }), []);
  const refresh = useCallback(() => dispatch({ type: "refresh" }), []);
  const setViewMode = useCallback((viewMode: ViewMode) => dispatch({ type: "viewModeChanged", viewMode }), []);
  const openCreateDialog = useCallback(() => dispatch({ type: "createDialogChanged", open: true }), []);
  const closeCreateDialog = useCallback(() => dispatch({ type: "createDialogChanged", open: false }), []);
  const applyChanges = useCallback(
    (replaced: readonly Listing[], removedIds: readonly string[]) => dispatch({ type: "listingsChanged", replaced, removedIds }),
    [],
  );

  return {
    state,
    visibleListings,
    counts,
    actions,
    setSearchText,
    setMarketplace,
    setStatus,
    setPriceRange,
    setSort,
    clearFilters,
    toggleFilterPanel,
    refresh,
    setViewMode,
    openCreateDialog,
    closeCreateDialog,
    applyChanges,
    rootRef,
    notices,
    dialogs: {
      created,
      imported,
      editing,
      closeEdit,
      saved: savedListing,
      pricing,
      closePricing,
      priceChanged,
      crossListing,
      closeCrossListing,
      crossListed,
      reload,
      category: category.dialog,
    },
  };
}
