import type { ListingEvent } from "../../api/records";
import { LoadingSpinner } from "./DetailsPanel";
import { eventLabel, formatDateTime } from "./listingDetails";
import type { Related } from "./useListingDetails";

export type ListingHistoryProps = { history: Related<ListingEvent[]> };

/** The listing's events, oldest first, as the service keeps them. */
export function ListingHistory({ history }: ListingHistoryProps) {
  if (history.state === "loading") return <LoadingSpinner label="Loading history" />;
  if (history.state === "failed") return <p className="text-sm text-text-muted">The history could not be loaded.</p>;
  if (history.value.length === 0) return <p className="text-sm text-text-muted">No events yet.</p>;
  return (
    <ol className="flex flex-col gap-3" aria-label="Events">
      {history.value.map((event, index) => (
        <li key={index} className="flex gap-3">
          <span className="mt-1.5 size-2 shrink-0 rounded-full bg-pw-yellow" aria-hidden="true" />
          <div className="min-w-0">
            <p className="text-sm font-medium text-text-primary">{eventLabel(event.event)}</p>
            {event.detail && <p className="break-words text-sm text-text-secondary">{event.detail}</p>}
            <p className="text-xs text-text-muted">{formatDateTime(event.at)}</p>
          </div>
        </li>
      ))}
    </ol>
  );
}
