import { Link } from "react-router";
import type { Listing, ListingEvent } from "../../api/records";
import { listingDetailsPath } from "../../listing/listingPaths";
import { cn } from "../../ui/cn";
import { LoadingSpinner } from "./DetailsPanel";
import { eventDetail, eventLabel, formatDateTime } from "./listingDetails";
import type { Related } from "./useListingDetails";

export type ListingHistoryProps = {
  history: Related<ListingEvent[]>;
  listing: Listing;
  /** Every listing of the item, which names the other listings an entry speaks of. */
  item: Related<Listing[]>;
  /** The history entry's state, which the other listings' details keep. */
  entryState: unknown;
};

/** The listing's events, oldest first, as the service keeps them. */
export function ListingHistory({ history, listing, item, entryState }: ListingHistoryProps) {
  if (history.state === "loading") return <LoadingSpinner label="Loading history" />;
  if (history.state === "failed") return <p className="text-sm text-text-muted">The history could not be loaded.</p>;
  if (history.value.length === 0) return <p className="text-sm text-text-muted">No events yet.</p>;
  const itemListings = item.state === "loaded" ? item.value : undefined;
  return (
    <ol className="flex flex-col gap-3" aria-label="Events">
      {history.value.map((event, index) => {
        const detail = eventDetail(event, listing, itemListings);
        return (
          <li key={index} className="flex gap-3">
            <span
              className={cn("mt-1.5 size-2 shrink-0 rounded-full", event.event === "SYNC_FAILED" ? "bg-error" : "bg-pw-yellow")}
              aria-hidden="true"
            />
            <div className="min-w-0">
              <p className="text-sm font-medium text-text-primary">{eventLabel(event.event)}</p>
              {detail && (
                <p className="break-words text-sm text-text-secondary">
                  {detail.text}
                  {detail.link && (
                    <>
                      {" "}
                      <Link
                        to={listingDetailsPath(detail.link.id)}
                        // In place of this entry, so Back still leads where it led from here.
                        replace
                        state={entryState}
                        className="text-pw-yellow hover:underline"
                      >
                        {detail.link.label}
                      </Link>
                    </>
                  )}
                </p>
              )}
              <p className="text-xs text-text-muted">{formatDateTime(event.at)}</p>
            </div>
          </li>
        );
      })}
    </ol>
  );
}
