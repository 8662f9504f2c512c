import type { ListingEventKind } from "../../api/records";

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
});

/** A history event's name; a kind this build does not know is shown as the service sent it. */
export function eventLabel(kind: string): string {
  return Object.hasOwn(EVENT_LABELS, kind) ? EVENT_LABELS[kind as ListingEventKind] : kind;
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
