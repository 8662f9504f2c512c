import { marketplaceLabel, type Listing, type Marketplace } from "../api/records";
import { webAddress } from "../listing/externalUrl";

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const DATE = new Intl.DateTimeFormat("en-US", { dateStyle: "medium" });

/**
 * How long ago `iso` was, in the words the connection cards use ("12 s ago",
 * "30 min ago", "2 hours ago"); undefined for text that is no time. A time a
 * little ahead of this machine's clock reads as just now.
 */
export function timeSince(iso: string | undefined, now: number): string | undefined {
  if (!iso) return undefined;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return undefined;
  const elapsed = Math.max(0, now - at);
  if (elapsed < SECOND) return "just now";
  if (elapsed < MINUTE) return `${Math.floor(elapsed / SECOND)} s ago`;
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)} min ago`;
  if (elapsed < DAY) {
    const hours = Math.floor(elapsed / HOUR);
    return `${hours} ${hours === 1 ? "hour" : "hours"} ago`;
  }
  if (elapsed < 30 * DAY) {
    const days = Math.floor(elapsed / DAY);
    return `${days} ${days === 1 ? "day" : "days"} ago`;
  }
  return `on ${DATE.format(at)}`;
}

/** How soon `iso` comes ("in 2 min"), for an operation's next attempt; "now" once it is due. */
export function timeUntil(iso: string | undefined, now: number): string | undefined {
  if (!iso) return undefined;
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return undefined;
  const left = at - now;
  if (left < SECOND) return "now";
  if (left < MINUTE) return `in ${Math.ceil(left / SECOND)} s`;
  if (left < HOUR) return `in ${Math.ceil(left / MINUTE)} min`;
  const hours = Math.ceil(left / HOUR);
  return `in ${hours} ${hours === 1 ? "hour" : "hours"}`;
}

/** A marketplace by name in a sentence; a code this build does not know yet stays as it came. */
export function marketplaceName(code: Marketplace | string): string {
  return marketplaceLabel(code) || code || "the marketplace";
}

export type SyncView =
  | { state: "PENDING"; text: string }
  | { state: "SYNCED"; text: string; href: string | null }
  | { state: "FAILED"; text: string; reason: string };

/**
 * What a listing shows of its marketplace's side, or nothing while the
 * listing is only here (LOCAL, or from a service that does not sync).
 */
export function syncView(listing: Pick<Listing, "marketplace" | "syncState" | "syncError" | "externalUrl">): SyncView | undefined {
  const name = marketplaceName(listing.marketplace);
  switch (listing.syncState) {
    case "PENDING":
      return { state: "PENDING", text: `Sending to ${name}` };
    case "SYNCED": {
      const href = webAddress(listing.externalUrl);
      return { state: "SYNCED", text: href ? `View on ${name}` : `On ${name}`, href };
    }
    case "FAILED": {
      const given = typeof listing.syncError === "string" ? listing.syncError.trim() : "";
      // The service may already name the marketplace ("eBay: ..."); it is said once.
      const prefix = `${name}:`;
      const reason = given.toLowerCase().startsWith(prefix.toLowerCase()) ? given.slice(prefix.length).trim() : given;
      return { state: "FAILED", text: `Failed on ${name}`, reason: reason || `${name} did not take the last change.` };
    }
    default:
      return undefined;
  }
}
