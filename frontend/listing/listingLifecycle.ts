import { marketplaceLabel, statusLabel, type Listing, type ListingStatus, type Marketplace } from "../api/records";

/** The life-cycle entries beside the menu's own (View, Edit, Mark as Sold, Delete). */
export type LifecycleAction = "publish" | "end" | "relist" | "changePrice" | "crossList";

export type AllowedActions = Record<LifecycleAction | "markSold", boolean>;

/**
 * What a listing in `status` may do next. Mark as Sold stays offered for
 * ACTIVE alone, as it always was, although the service would also sell a
 * RELISTED listing. A sold item is not offered elsewhere again: once any of
 * its listings is SOLD (`itemSold`), the others (usually ended by inventory
 * sync) offer neither Publish nor Relist, which the service would refuse.
 */
export function allowedActions(status: ListingStatus | string, itemSold = false): AllowedActions {
  return {
    publish: !itemSold && (status === "DRAFT" || status === "ENDED"),
    end: status === "ACTIVE" || status === "RELISTED",
    relist: !itemSold && status === "ENDED",
    markSold: status === "ACTIVE",
    changePrice: status !== "SOLD",
    crossList: status !== "SOLD",
  };
}

/** The items (pwids) of which some listing among `listings` is sold. */
export function soldItems(listings: readonly Pick<Listing, "pwid" | "status">[]): ReadonlySet<string> {
  const sold = new Set<string>();
  for (const listing of listings) if (listing.status === "SOLD" && listing.pwid) sold.add(listing.pwid);
  return sold;
}

/** Whether `listing`'s item has sold, judged by the item's listings that are known. */
export function itemHasSold(listing: Pick<Listing, "pwid" | "status">, sold: ReadonlySet<string>): boolean {
  return listing.status === "SOLD" || (Boolean(listing.pwid) && sold.has(listing.pwid));
}

/** Listings that still offer the item: a second one on the same marketplace is refused. */
export function isLive(listing: Pick<Listing, "status">): boolean {
  return listing.status !== "SOLD" && listing.status !== "ENDED";
}

export type CrossListChoice = { marketplace: Marketplace; disabledReason?: string };

/**
 * The cross-list dialog's choices: every marketplace, except the listing's own
 * and those where the item already has a live listing.
 */
export function crossListChoices(
  listing: Listing,
  itemListings: readonly Listing[],
  marketplaces: readonly Marketplace[],
): CrossListChoice[] {
  return marketplaces.map((marketplace) => {
    if (marketplace === listing.marketplace) return { marketplace, disabledReason: "This listing's marketplace" };
    const live = itemListings.find(
      (other) => other.id !== listing.id && other.pwid === listing.pwid && other.marketplace === marketplace && isLive(other),
    );
    if (live) return { marketplace, disabledReason: `Already listed (${statusLabel(live.status) || live.status})` };
    return { marketplace };
  });
}

/** Marketplace names for a notice, in the order given; an unknown code is shown as it came. */
export function marketplaceNames(marketplaces: readonly string[]): string {
  return marketplaces.map((code) => marketplaceLabel(code) || code).join(", ");
}

/**
 * The notice after a sale that ended the item's other listings. `marketplaces`
 * names those the screen could name; an unnamed one is only counted.
 */
export function syncNoticeText(endedCount: number, marketplaces: readonly string[]): string {
  const noun = endedCount === 1 ? "listing" : "listings";
  const names = marketplaceNames(marketplaces);
  return `Also ended ${endedCount} other ${noun} of this item${names ? `: ${names}` : ""}`;
}

/** The notice after a cross-listing. */
export function crossListNoticeText(created: readonly Pick<Listing, "marketplace">[]): string {
  const noun = created.length === 1 ? "draft" : "drafts";
  return `Created ${created.length} ${noun} on ${marketplaceNames(created.map((listing) => listing.marketplace))}`;
}
