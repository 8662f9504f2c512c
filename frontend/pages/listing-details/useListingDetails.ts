import { useMemo, useState } from "react";
import { ApiError, listingsApi } from "../../api/client";
import type { Listing, ListingEvent } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { isServiceId } from "../../listing/listingPaths";
import type { ListingStore } from "../../listing/useListingOperations";

export type ListingLoad =
  | { state: "loading" }
  | { state: "missing" }
  | { state: "failed"; message: string }
  | { state: "loaded"; listing: Listing };

/** What the screen shows beside the listing: its history, the item's other listings. */
export type Related<T> = { state: "loading" } | { state: "failed" } | { state: "loaded"; value: T };

const LOADING = { state: "loading" } as const;
const MISSING = { state: "missing" } as const;
const FAILED = { state: "failed" } as const;

/** Data kept with the key it was loaded for, so a new key never shows the old key's data. */
type Keyed<T> = { key: string; data: T };

class UnreadableAnswer extends Error {
  constructor() {
    super("The answer is not a listing");
  }
}

function isListingRecord(value: unknown): value is Listing {
  return typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as Listing).id === "string";
}

async function requestListing(id: string | undefined): Promise<ListingLoad> {
  // An id that would reach another service path is never sent.
  if (!isServiceId(id)) return MISSING;
  try {
    const listing: unknown = await listingsApi.getById(id);
    // An answer that is no listing at all would show as an empty one whose
    // history and other marketplaces never come.
    if (!isListingRecord(listing)) throw new UnreadableAnswer();
    return { state: "loaded", listing };
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return MISSING;
    throw error;
  }
}

function failedLoad(error: unknown): ListingLoad {
  if (error instanceof UnreadableAnswer) return { state: "failed", message: "The listing service sent an answer this screen cannot read." };
  return { state: "failed", message: error instanceof ApiError ? error.message : "The listing service could not be reached." };
}

function listOf<T>(answer: unknown): T[] {
  return Array.isArray(answer) ? answer : [];
}

function shownFor<T>(kept: Keyed<T> | null, key: string | undefined): T | undefined {
  return kept !== null && kept.key === key ? kept.data : undefined;
}

/**
 * One listing with its history and the item's listings on other
 * marketplaces, for the details screen. The history and the item load once
 * the listing is there; every change of the listing made here loads both
 * again, since each change adds to the history.
 */
export function useListingDetails(id: string | undefined) {
  const [kept, setKept] = useState<Keyed<ListingLoad> | null>(null);
  const [keptHistory, setKeptHistory] = useState<Keyed<Related<ListingEvent[]>> | null>(null);
  const [keptItem, setKeptItem] = useState<Keyed<Related<Listing[]>> | null>(null);

  const listingLoad = useServiceLoad<ListingLoad>({
    request: () => requestListing(id),
    inputs: [id],
    failureLog: "Failed to load listing:",
    failed: failedLoad,
    onData: (data) => setKept({ key: id ?? "", data }),
  });
  const load: ListingLoad = shownFor(kept, id ?? "") ?? (isServiceId(id) ? LOADING : MISSING);
  const listing = load.state === "loaded" ? load.listing : null;
  const listingKey = listing?.id;
  const pwid = listing?.pwid || undefined;

  const historyLoad = useServiceLoad<Related<ListingEvent[]> | null>({
    request: async () => (listingKey ? { state: "loaded", value: listOf<ListingEvent>(await listingsApi.getHistory(listingKey)) } : null),
    inputs: [listingKey],
    failureLog: "Failed to load history:",
    failed: () => FAILED,
    onData: (data) => {
      if (data && listingKey) setKeptHistory({ key: listingKey, data });
    },
  });
  const history = shownFor(keptHistory, listingKey) ?? LOADING;

  const itemLoad = useServiceLoad<Related<Listing[]> | null>({
    request: async () => (pwid ? { state: "loaded", value: listOf<Listing>(await listingsApi.getAll({ pwid })) } : null),
    inputs: [pwid],
    failureLog: "Failed to load the item's listings:",
    failed: () => FAILED,
    onData: (data) => {
      if (data && pwid) setKeptItem({ key: pwid, data });
    },
  });
  const item = shownFor(keptItem, pwid) ?? LOADING;

  const reloadHistory = historyLoad.reload;
  const reloadItem = itemLoad.reload;
  const reloadListing = listingLoad.reload;

  const store = useMemo<ListingStore>(() => {
    const changeItem = (change: (listings: Listing[]) => Listing[]) =>
      setKeptItem((current) =>
        current !== null && current.data.state === "loaded" ? { ...current, data: { ...current.data, value: change(current.data.value) } } : current,
      );
    const changeListing = (wanted: string, next: ListingLoad) =>
      setKept((current) =>
        current !== null && current.data.state === "loaded" && current.data.listing.id === wanted ? { ...current, data: next } : current,
      );
    return {
      find: (wanted) => {
        if (listing?.id === wanted) return listing;
        return item.state === "loaded" ? item.value.find((other) => other.id === wanted) : undefined;
      },
      replace: (changed) => {
        if (listing?.id === changed.id) {
          changeListing(changed.id, { state: "loaded", listing: changed });
          reloadHistory();
          reloadItem();
        }
        changeItem((listings) => listings.map((other) => (other.id === changed.id ? changed : other)));
      },
      remove: (gone) => {
        if (listing?.id === gone) changeListing(gone, MISSING);
        changeItem((listings) => listings.filter((other) => other.id !== gone));
      },
    };
  }, [listing, item, reloadHistory, reloadItem]);

  return {
    load,
    history,
    item,
    store,
    /** Asks for the listing again after it could not be loaded. */
    retry: () => {
      setKept(null);
      reloadListing();
    },
    /** New drafts of the item on other marketplaces: shown at once, and the history tells of them. */
    crossListed: (created: readonly Listing[]) => {
      const listings = [...created];
      setKeptItem((current) =>
        current !== null && current.data.state === "loaded" ? { ...current, data: { ...current.data, value: [...current.data.value, ...listings] } } : current,
      );
      reloadHistory();
      reloadItem();
    },
  };
}
