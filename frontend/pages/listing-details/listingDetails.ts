import { marketplaceLabel, type Listing, type ListingEvent, type ListingEventKind } from "../../api/records";
import { marketplaceNames } from "../../listing/listingLifecycle";
import { formatPrice } from "../../ui/format";

export const EVENT_LABELS: Readonly<Record<ListingEventKind, string>> = Object.freeze({
  CREATED: "Created",
  UPDATED: "Edited",
  PRICE_CHANGED: "Price changed",
  PUBLISHED: "Published",
  SOLD: "Sold",
  ENDED: "Ended",
  ENDED_BY_SYNC: "Ended by inventory sync",
  RELISTED: "Relisted",
  CROSS_LISTED: "Cross-listed",
  SYNCED: "Synced",
  SYNC_FAILED: "Sync failed",
});

/** A history event's name; a kind this build does not know is shown as the service sent it. */
export function eventLabel(kind: string): string {
  return Object.hasOwn(EVENT_LABELS, kind) ? EVENT_LABELS[kind as ListingEventKind] : kind;
}

/** A history entry's detail in words; `link` names another listing, shown after the text. */
export type EventDetail = { text: string; link?: { id: string; label: string } };

/** The names of a listing's members as its screens label them, for an edit's entry. */
const MEMBER_LABELS: Readonly<Record<string, string>> = Object.freeze({
  pwid: "PWID",
  internalPalletId: "Pallet",
  marketplace: "Marketplace",
  title: "Title",
  description: "Description",
  price: "Price",
  originalPrice: "Original price",
  costOfGoods: "Cost of goods",
  condition: "Condition",
  format: "Format",
  views: "Views",
  watchers: "Watchers",
  photoUrls: "Photos",
  externalUrl: "Marketplace page",
  categoryId: "Category",
  itemSpecifics: "Item specifics",
});

const memberLabel = (member: string) => (Object.hasOwn(MEMBER_LABELS, member) ? MEMBER_LABELS[member] : member);

const CROSS_LISTED_FROM = /^cross-listed from (\S+)$/;
const SOLD_AS = /^sold as listing (\S+)$/;

/** Another listing by its reference (LS-...) when the item's listings hold it, else by its number. */
function otherListing(id: string, item: readonly Listing[] | undefined): { link?: EventDetail["link"]; number: string } {
  const other = item?.find((listing) => listing.id === id);
  return { link: other?.listingId ? { id, label: other.listingId } : undefined, number: `listing ${id}` };
}

/**
 * The detail of a history entry as a person reads it. The service writes its
 * details for machines (codes, listing numbers); here they become labels, the
 * other listing's reference as a link, an edit's members by their field
 * names, and the sale's price and buyer, which
 * the sold listing itself holds. A detail this build does not know how to
 * read is shown as it came.
 */
export function eventDetail(event: ListingEvent, listing: Listing, item: readonly Listing[] | undefined): EventDetail | undefined {
  const detail = typeof event.detail === "string" && event.detail !== "" ? event.detail : undefined;
  if (event.event === "SOLD" && typeof listing.soldPrice === "number" && Number.isFinite(listing.soldPrice)) {
    return { text: `${formatPrice(listing.soldPrice)}${listing.soldTo ? ` to ${listing.soldTo}` : ""}` };
  }
  if (detail === undefined) return undefined;
  if (event.event === "CROSS_LISTED") return { text: marketplaceNames(detail.split(/,\s*/).filter(Boolean)) };
  if (event.event === "UPDATED") return { text: detail.split(/,\s*/).filter(Boolean).map(memberLabel).join(", ") };
  const from = event.event === "CREATED" ? CROSS_LISTED_FROM.exec(detail) : null;
  if (from) {
    const { link, number } = otherListing(from[1], item);
    return link ? { text: "Cross-listed from", link } : { text: `Cross-listed from ${number}` };
  }
  const soldAs = event.event === "ENDED_BY_SYNC" ? SOLD_AS.exec(detail) : null;
  if (soldAs) {
    const { link, number } = otherListing(soldAs[1], item);
    const where = marketplaceLabel(item?.find((other) => other.id === soldAs[1])?.marketplace);
    return link ? { text: `Sold${where ? ` on ${where}` : ""} as`, link } : { text: `Sold as ${number}` };
  }
  return { text: detail };
}

const DATE_TIME = new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" });

/** A time stamp in the user's own zone; text that is not a time is shown as it came. */
export function formatDateTime(iso: string | undefined): string {
  if (typeof iso !== "string" || iso === "") return "—";
  const time = new Date(iso);
  return Number.isNaN(time.getTime()) ? iso : DATE_TIME.format(time);
}

/** The listing's pictures that can be shown: non-empty addresses only. */
export function photosOf(photoUrls: unknown): string[] {
  return Array.isArray(photoUrls) ? photoUrls.filter((url): url is string => typeof url === "string" && url.trim() !== "") : [];
}
