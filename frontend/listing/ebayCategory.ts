import { ApiError, connectionsApi } from "../api/client";
import type { ItemSpecific, Listing } from "../api/records";
import { readConnections, readSpecifics } from "../sync/syncRecords";

/** What the category dialog starts from: the listing, and the category it already has, if any. */
export type CategoryRequest = {
  listing: Listing;
  /** The category already chosen, whose specifics are missing. */
  categoryId?: string;
  /** That category's required specifics, when already known. */
  specifics?: ItemSpecific[];
  /** The step the dialog leads to, for its button ("Publish", "Relist"). */
  verb: string;
  /** The service's refusal that opened the dialog, shown at its top. */
  reason?: string;
};

/** Opens the category dialog; completes with the listing as saved, or null when the seller cancelled. */
export type ChooseCategory = (request: CategoryRequest) => Promise<Listing | null>;

// The service's words when eBay would refuse a listing without its category or specifics.
const CATEGORY_REFUSAL = /^(Choose an eBay category before publishing|eBay needs these item specifics for this category\b)/;

/** A publish or relist refused for the want of a category or its specifics. */
export function isCategoryRefusal(error: unknown): error is ApiError {
  return error instanceof ApiError && error.status === 409 && CATEGORY_REFUSAL.test(error.message);
}

/** The required specifics the listing has no value for. */
export function missingSpecifics(listing: Pick<Listing, "itemSpecifics">, specifics: readonly ItemSpecific[]): ItemSpecific[] {
  const given = listing.itemSpecifics ?? {};
  return specifics.filter(({ name }) => {
    const value = Object.hasOwn(given, name) ? given[name] : undefined;
    return typeof value !== "string" || value.trim() === "";
  });
}

/**
 * Whether the listing must get a category (or the category's specifics)
 * before eBay takes it: only an eBay listing, and only while eBay is
 * connected. When the service cannot say (an older service, a failed
 * request), the listing goes as it is and the service judges it.
 */
export async function categoryNeed(listing: Listing, verb: string): Promise<CategoryRequest | null> {
  if (listing.marketplace !== "EBAY") return null;
  try {
    const ebay = readConnections(await connectionsApi.getAll()).find((connection) => connection.marketplace === "EBAY");
    if (ebay?.status !== "CONNECTED") return null;
    if (!listing.categoryId) return { listing, verb };
    const specifics = readSpecifics(await connectionsApi.ebaySpecifics(listing.categoryId));
    return missingSpecifics(listing, specifics).length > 0 ? { listing, verb, categoryId: listing.categoryId, specifics } : null;
  } catch (error) {
    // A service without connections answers 404: nothing to check there.
    if (!(error instanceof ApiError && error.status === 404)) console.error("Failed to check the eBay category:", error);
    return null;
  }
}
