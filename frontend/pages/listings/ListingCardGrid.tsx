import { memo, useRef } from "react";
import type { Listing } from "../../api/records";
import { useBoundActions } from "./boundActions";
import { ListingCard } from "./ListingCard";
import type { ListingActions } from "./useListingsScreen";
import { useCardColumns, useWindowedList } from "./useWindowedList";

/** A card with its padding and gap, before the first measurement. */
const ESTIMATED_ROW_HEIGHT = 130;

const GridCard = memo(function GridCard({ listing, actions }: { listing: Listing; actions: ListingActions }) {
  return <ListingCard listing={listing} {...useBoundActions(listing, actions)} />;
});

/** One card per visible listing, in rows of one, two or three; only the rows near the view are drawn. */
export function ListingCardGrid({ listings, actions }: { listings: readonly Listing[]; actions: ListingActions }) {
  const columns = useCardColumns();
  const gridRef = useRef<HTMLDivElement>(null);
  const { virtualizer, scrollMargin } = useWindowedList({
    count: Math.ceil(listings.length / columns),
    estimateSize: ESTIMATED_ROW_HEIGHT,
    gap: 16,
    overscan: 0,
    outerRef: gridRef,
    anchorRef: gridRef,
  });

  return (
    <div ref={gridRef} data-slot="listing-grid" className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          ref={virtualizer.measureElement}
          data-index={row.index}
          className="absolute left-0 top-0 grid w-full gap-4"
          style={{
            transform: `translateY(${row.start - scrollMargin}px)`,
            gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
          }}
        >
          {/* Cards are keyed by their place in the row, not by listing: a keystroke
              in the search then refills the cards already drawn instead of
              building new ones. A menu closes when its card takes another
              listing, so an open menu never passes to a different listing. */}
          {listings.slice(row.index * columns, (row.index + 1) * columns).map((listing, column) => (
            <GridCard key={column} listing={listing} actions={actions} />
          ))}
        </div>
      ))}
    </div>
  );
}
