import { memo } from "react";
import { CircleAlert, CircleCheck, ExternalLink, RefreshCw } from "lucide-react";
import type { Listing } from "../api/records";
import { cn } from "../ui/cn";
import { syncView } from "./syncText";

export type SyncStateLineProps = {
  listing: Pick<Listing, "marketplace" | "syncState" | "syncError" | "externalUrl">;
  /** Tries the failed step again; without it a failure offers no Retry. */
  onRetry?: () => void;
  retrying?: boolean;
  /** The details view gives the reason room to wrap; a card or row keeps one line. */
  wrap?: boolean;
  className?: string;
};

// Inside a card the line sits on a layer that lets clicks through to the
// card's link; its own link and button take them back.
// Raised above a card's stretched details link, which would otherwise take
// their clicks whenever the card is not hovered.
const CONTROL = "pointer-events-auto relative z-10 shrink-0 font-medium text-pw-yellow hover:underline focus-visible:underline focus:outline-none";

/**
 * One small line under a listing's badges: whether its marketplace has the
 * latest of it. Nothing shows for a listing that is only kept here.
 */
export const SyncStateLine = memo(function SyncStateLine({ listing, onRetry, retrying = false, wrap = false, className }: SyncStateLineProps) {
  const view = syncView(listing);
  if (!view) return null;
  const base = cn("flex min-w-0 items-center gap-1.5 text-xs", className);

  if (view.state === "PENDING") {
    return (
      <p data-slot="sync-state" data-state="PENDING" className={cn(base, "text-text-secondary")}>
        <RefreshCw className="size-3 shrink-0 animate-spin text-info" aria-hidden="true" />
        <span className="truncate">{view.text}</span>
      </p>
    );
  }
  if (view.state === "SYNCED") {
    return (
      <p data-slot="sync-state" data-state="SYNCED" className={cn(base, "text-success")}>
        <CircleCheck className="size-3 shrink-0" aria-hidden="true" />
        {view.href ? (
          // A new window without opener or referrer: the shell hands it to the system browser.
          <a href={view.href} target="_blank" rel="noopener noreferrer" className={cn(CONTROL, "inline-flex items-center gap-1")}>
            {view.text}
            <ExternalLink className="size-3" aria-hidden="true" />
          </a>
        ) : (
          <span className="truncate">{view.text}</span>
        )}
      </p>
    );
  }
  return (
    <p data-slot="sync-state" data-state="FAILED" className={cn(base, "text-error", wrap && "items-start")}>
      <CircleAlert className={cn("size-3 shrink-0", wrap && "mt-0.5")} aria-hidden="true" />
      <span className={wrap ? "min-w-0 break-words" : "min-w-0 truncate"} title={view.reason}>
        {view.text}: {view.reason}
      </span>
      {onRetry && (
        <button type="button" className={CONTROL} disabled={retrying} aria-busy={retrying || undefined} onClick={onRetry}>
          {retrying ? "Retrying..." : "Retry"}
        </button>
      )}
    </p>
  );
});
