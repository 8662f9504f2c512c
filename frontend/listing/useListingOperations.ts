import { useCallback, useMemo, useRef, useSyncExternalStore } from "react";
import { ApiError, listingsApi, operationsApi } from "../api/client";
import type { Listing, SoldListing } from "../api/records";
import { readOperations } from "../sync/syncRecords";
import { marketplaceName } from "../sync/syncText";
import { failureText } from "../ui/failureText";
import type { NoticeTone } from "../ui/Notice";
import { categoryNeed, isCategoryRefusal, type CategoryRequest, type ChooseCategory } from "./ebayCategory";
import { syncNoticeText } from "./listingLifecycle";
import { readSoldPriceAnswer, soldPriceDefault } from "./soldPrice";

/** Where a screen keeps the listings that the operations change. */
export type ListingStore = {
  find: (id: string) => Listing | undefined;
  replace: (listing: Listing) => void;
  remove: (id: string) => void;
};

export type Notify = (text: string, tone?: NoticeTone) => void;

type Transition = "publish" | "end" | "relist";

const TRANSITIONS: Record<Transition, { call: (id: string) => Promise<Listing>; done: string; failed: string; verb?: string }> = {
  publish: { call: listingsApi.publish, done: "Published", failed: "Failed to publish listing:", verb: "Publish" },
  end: { call: listingsApi.end, done: "Ended", failed: "Failed to end listing:" },
  relist: { call: listingsApi.relist, done: "Relisted", failed: "Failed to relist listing:", verb: "Relist" },
};

export type ListingOperationOptions = {
  /**
   * Asks the seller for the eBay category and specifics that a publish or
   * relist needs; without it listings go as they are and the service judges.
   */
  chooseCategory?: ChooseCategory;
};

function isRecord(value: unknown): value is Listing {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The sold listing as a record of its own: the ended ids belong to the answer, not to the listing. */
function soldRecord(answer: SoldListing): { listing: Listing; endedIds: string[] } {
  const { endedListingIds, ...listing } = answer;
  const endedIds = Array.isArray(endedListingIds) ? endedListingIds.filter((id) => typeof id === "string") : [];
  return { listing, endedIds };
}

/**
 * The listings with an action under way. Every screen's controls for a
 * listing (a card's menu, a row's, the details view) share one set, so a
 * second action on the same listing cannot start from anywhere before the
 * first one's answer.
 */
function busyListings() {
  const ids = new Set<string>();
  const listeners = new Set<() => void>();
  const told = () => listeners.forEach((listener) => listener());
  return {
    has: (id: string) => ids.has(id),
    /** Takes the listing; false when an action on it is already under way. */
    take: (id: string) => {
      if (ids.has(id)) return false;
      ids.add(id);
      told();
      return true;
    },
    release: (id: string) => {
      if (ids.delete(id)) told();
    },
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/**
 * The listing actions that change a listing on the service, shared by the
 * list and the details view. Each answer replaces the record in place; a
 * refusal because the listing moved on meanwhile (409) shows the service's
 * reason and fetches the listing again, so the screen shows where it is now.
 * One action at a time per listing: one asked for while another runs on the
 * same listing is not started; it resolves at once and changes nothing.
 */
export function useListingOperations(store: ListingStore, notify: Notify, options: ListingOperationOptions = {}) {
  // The operations stay the same object for the screen's lifetime; they read
  // the screen's latest store when they run.
  const latest = useRef({ store, notify, options });
  latest.current = { store, notify, options };

  return useMemo(() => {
    const busy = busyListings();
    /** Runs `action` unless an action on the listing is under way; `otherwise` is the answer then. */
    const once =
      <Result>(action: (listing: Listing) => Promise<Result>, otherwise: Result) =>
      async (listing: Listing): Promise<Result> => {
        if (!busy.take(listing.id)) return otherwise;
        try {
          return await action(listing);
        } finally {
          busy.release(listing.id);
        }
      };

    const reload = async (id: string) => {
      const { store } = latest.current;
      try {
        const fresh = await listingsApi.getById(id);
        if (isRecord(fresh)) store.replace(fresh);
      } catch (error) {
        if (error instanceof ApiError && error.status === 404) store.remove(id);
        else console.error("Failed to reload listing:", error);
      }
    };

    /** A refusal: the service's reason on screen, and a fresh copy when the listing moved on. */
    const refused = async (listing: Listing, error: unknown) => {
      latest.current.notify(failureText(error), "error");
      if (error instanceof ApiError && (error.status === 409 || error.status === 404)) await reload(listing.id);
    };

    /** After `request` (when there is one): the listing with the category the seller saved, or null when the seller cancelled. */
    const withCategory = async (listing: Listing, request: CategoryRequest | null) => {
      const choose = latest.current.options.chooseCategory;
      if (!choose || !request) return listing;
      const saved = await choose(request);
      if (saved) latest.current.store.replace(saved);
      return saved;
    };

    const transition = async (listing: Listing, kind: Transition) => {
      const { call, done, failed, verb } = TRANSITIONS[kind];
      const choosing = verb !== undefined && latest.current.options.chooseCategory !== undefined;
      // eBay takes a listing only in a category: ask before sending one that has none.
      let target: Listing | null = choosing ? await withCategory(listing, await categoryNeed(listing, verb)) : listing;
      // The service's word wins over the check above: a refusal for the category asks once, then sends again.
      for (let asked = false; target !== null; asked = true) {
        try {
          const updated = await call(target.id);
          if (!isRecord(updated)) throw new TypeError("The service did not answer the updated listing");
          latest.current.store.replace(updated);
          latest.current.notify(`${done} "${updated.title ?? listing.title}"`);
          return;
        } catch (error) {
          if (choosing && !asked && isCategoryRefusal(error)) {
            const current: Listing = target;
            target = await withCategory(current, { listing: current, verb: verb!, categoryId: current.categoryId, reason: error.message });
            continue;
          }
          console.error(failed, error);
          await refused(target, error);
          return;
        }
      }
    };

    /** Tries the listing's failed remote steps again, then shows the listing as it now stands. */
    const retrySync = async (listing: Listing) => {
      const { notify } = latest.current;
      try {
        const failedSteps = readOperations(await operationsApi.getAll({ states: ["FAILED"], listingId: listing.id }));
        for (const step of failedSteps) await operationsApi.retry(step.id);
        if (failedSteps.length > 0) notify(`Sending "${listing.title}" to ${marketplaceName(listing.marketplace)} again`, "info");
      } catch (error) {
        console.error("Failed to retry sync:", error);
        notify(failureText(error), "error");
      }
      await reload(listing.id);
    };

    /** Names the listings that a sale ended; those the screen does not hold are looked up by the item. */
    const announceEnded = async (sold: Listing, endedIds: string[]) => {
      const { store, notify } = latest.current;
      const known = new Map<string, string>();
      for (const id of endedIds) {
        const held = store.find(id);
        if (held) {
          known.set(id, held.marketplace);
          store.replace({ ...held, status: "ENDED" });
        }
      }
      if (known.size < endedIds.length && sold.pwid) {
        try {
          const item = await listingsApi.getAll({ pwid: sold.pwid });
          for (const other of Array.isArray(item) ? item : []) {
            if (endedIds.includes(other.id)) known.set(other.id, other.marketplace);
          }
        } catch (error) {
          console.error("Failed to load the item's listings:", error);
        }
      }
      const names = endedIds.map((id) => known.get(id)).filter((code): code is NonNullable<typeof code> => !!code);
      notify(syncNoticeText(endedIds.length, names), "info");
    };

    return {
      publish: once((listing: Listing) => transition(listing, "publish"), undefined),
      end: once((listing: Listing) => transition(listing, "end"), undefined),
      relist: once((listing: Listing) => transition(listing, "relist"), undefined),
      retrySync: once(retrySync, undefined),
      reload,
      /** Whether an action on the listing is under way. */
      isBusy: busy.has,
      subscribeBusy: busy.subscribe,

      /** Asks for the sold price, sells, and shows the item's other listings ended by the sale. */
      markSold: once(async (listing: Listing) => {
        const answer = readSoldPriceAnswer(window.prompt("Enter sold price:", soldPriceDefault(listing.price)));
        if (answer.kind === "cancelled") return;
        if (answer.kind === "refused") {
          window.alert(answer.message);
          return;
        }
        try {
          const answered: unknown = await listingsApi.markSold(listing.id, answer.value);
          if (!isRecord(answered)) throw new TypeError("The service did not answer the updated listing");
          const { listing: sold, endedIds } = soldRecord(answered);
          latest.current.store.replace(sold);
          if (endedIds.length > 0) await announceEnded(sold, endedIds);
        } catch (error) {
          console.error("Failed to mark as sold:", error);
          // Another sale of the same item got there first: say so and show where it stands.
          if (error instanceof ApiError && error.status === 409) await refused(listing, error);
        }
      }, undefined),

      /** Asks first; answers whether the listing is gone. */
      remove: once(async (listing: Listing): Promise<boolean> => {
        if (!window.confirm("Are you sure you want to delete this listing?")) return false;
        try {
          await listingsApi.delete(listing.id);
          latest.current.store.remove(listing.id);
          return true;
        } catch (error) {
          console.error("Failed to delete listing:", error);
          return false;
        }
      }, false),
    };
  }, []);
}

export type ListingOperations = ReturnType<typeof useListingOperations>;

/** Whether an action on the listing `id` is under way, from whichever control started it. */
export function useListingBusy(operations: Pick<ListingOperations, "isBusy" | "subscribeBusy">, id: string): boolean {
  const { isBusy, subscribeBusy } = operations;
  const busyNow = useCallback(() => isBusy(id), [isBusy, id]);
  return useSyncExternalStore(subscribeBusy, busyNow);
}
