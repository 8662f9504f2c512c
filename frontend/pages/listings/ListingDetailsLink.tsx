import type { MouseEvent } from "react";
import { cn } from "../../ui/cn";
import { listingDetailsPath } from "../../listing/listingPaths";

export type ListingDetailsLinkProps = {
  listingId: string;
  title: string;
  /** Opens the details in this window, the way the menu's View Details does. */
  onView: () => void;
  className?: string;
};

/** A click as a person means "open here": the main button, no key held. */
function opensHere(event: MouseEvent): boolean {
  return event.button === 0 && !event.ctrlKey && !event.metaKey && !event.shiftKey && !event.altKey;
}

/**
 * A link stretched over a card, under its box and its menu, so that a
 * click anywhere else on it opens the listing. An ordinary click goes through
 * `onView`, which keeps the list's view for Back; a middle click or one with
 * Ctrl/Cmd or Shift is left to the browser, which opens the details in a new
 * tab or window. It stays out of the Tab order: the keyboard already opens a
 * listing with Enter or through its menu.
 */
export function ListingDetailsLink({ listingId, title, onView, className }: ListingDetailsLinkProps) {
  return (
    <a
      href={listingDetailsPath(listingId)}
      tabIndex={-1}
      aria-label={`Open ${title}`}
      data-slot="listing-details-link"
      className={cn("absolute inset-0 rounded-[inherit]", className)}
      onClick={(event) => {
        if (!opensHere(event)) return;
        event.preventDefault();
        onView();
      }}
    />
  );
}
