import { memo, useMemo, useRef } from "react";
import type { Listing } from "../../api/records";
import { itemHasSold } from "../../listing/listingLifecycle";
import { useBoundActions } from "./boundActions";
import { ListingCard } from "./ListingCard";
import type { ListingActions } from "./useListingsScreen";
import type { ListingSelection } from "./useListingSelection";
import { useCardColumns, useWindowedList } from "./useWindowedList";

/** A card with its padding and gap, before the first measurement. */
const ESTIMATED_ROW_HEIGHT = 130;

type GridCardProps = {
  listing: Listing;
  actions: ListingActions;
  selected?: boolean;
  selecting?: boolean;
  itemSold?: boolean;
  onToggle?: (id: string, range: boolean) => void;
};

const GridCard = memo(function GridCard({ listing, actions, selected, selecting, itemSold, onToggle }: GridCardProps) {
  const bound = useBoundActions(listing, actions);
  const id = listing.id;
  const onSelect = useMemo(() => (onToggle ? (range: boolean) => onToggle(id, range) : undefined), [onToggle, id]);
  return <ListingCard listing={listing} {...bound} itemSold={itemSold} selected={selected} selecting={selecting} onSelect={onSelect} />;
});

/**
 * One card per visible listing, in rows of one, two or three; only the rows
 * near the view are drawn. With a selection, each card has the table's box:
 * the same ticked listings, the same Shift ranges over the visible order.
 */
export function ListingCardGrid({
  listings,
  actions,
  selection,
  sold,
}: {
  listings: readonly Listing[];
  actions: ListingActions;
  selection?: ListingSelection;
  /** The items of which some listing is sold, among all the screen holds. */
  sold?: ReadonlySet<string>;
}) {
  const columns = useCardColumns();
  const ticked = selection?.selection.ids;
  const selecting = ticked !== undefined && ticked.size > 0;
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
            <GridCard
              key={column}
              listing={listing}
              actions={actions}
              selected={ticked?.has(listing.id)}
              selecting={selecting}
              itemSold={sold !== undefined && itemHasSold(listing, sold)}
              onToggle={selection?.toggle}
            />
          ))}
        </div>
      ))}
    </div>
  );
}
