import { memo, useEffect, useLayoutEffect, useRef, type ReactNode, type Ref } from "react";
import { ArrowDown, ArrowUp } from "lucide-react";
import type { Listing } from "../../api/records";
import { itemHasSold } from "../../listing/listingLifecycle";
import { useBoundActions } from "./boundActions";
import { ListingRow } from "./ListingRow";
import { useRowTransitions, type LeavingRow } from "./rowTransitions";
import type { ListingActions } from "./useListingsScreen";
import type { ListingSelection } from "./useListingSelection";
import { useWindowedList } from "./useWindowedList";
import { nextSort, type ListingSort, type SortKey } from "./listingArrangement";

const COLUMNS: readonly { label: string; sortKey?: SortKey }[] = [
  { label: "Item", sortKey: "title" },
  { label: "Marketplace" },
  { label: "Status" },
  { label: "Condition" },
  { label: "Price", sortKey: "price" },
  { label: "Views", sortKey: "views" },
  { label: "Actions" },
];
/** 48 px picture, 2 x 16 px padding and the 1 px bottom border. */
const ESTIMATED_ROW_HEIGHT = 81;

type TableRowProps = {
  listing: Listing;
  actions: ListingActions;
  enter?: boolean;
  leaving?: LeavingRow;
  onLeft?: (row: LeavingRow) => void;
  rowRef?: Ref<HTMLTableRowElement>;
  index?: number;
  selected?: boolean;
  focused?: boolean;
  itemSold?: boolean;
  onToggle?: (id: string, range: boolean) => void;
};

const TableRow = memo(function TableRow({
  listing,
  actions,
  enter,
  leaving,
  onLeft,
  rowRef,
  index,
  selected,
  focused,
  itemSold,
  onToggle,
}: TableRowProps) {
  return (
    <ListingRow
      listing={listing}
      {...useBoundActions(listing, actions)}
      itemSold={itemSold}
      enter={enter}
      leaving={leaving !== undefined}
      onLeft={leaving && onLeft ? () => onLeft(leaving) : undefined}
      rowRef={rowRef}
      index={index}
      selected={selected}
      focused={focused}
      onSelect={onToggle ? (range) => !leaving && onToggle(listing.id, range) : undefined}
    />
  );
});

/** The header's box: every visible listing, partly ticked while some are. */
function SelectAllBox({ selection }: { selection: ListingSelection }) {
  return (
    <input
      type="checkbox"
      aria-label="Select all visible listings"
      className="size-4 shrink-0 accent-pw-yellow"
      checked={selection.allSelected}
      ref={(box) => {
        if (box) box.indeterminate = !selection.allSelected && selection.selection.ids.size > 0;
      }}
      onChange={selection.toggleAll}
    />
  );
}

/** A column's name as the button that orders the table by it, with the way round when it does. */
function SortButton({ label, sortKey, sort, onSortChange }: { label: string; sortKey: SortKey; sort: ListingSort; onSortChange: (sort: ListingSort) => void }) {
  const Arrow = sort?.key !== sortKey ? null : sort.direction === "ascending" ? ArrowUp : ArrowDown;
  return (
    <button
      type="button"
      className="inline-flex items-center gap-1 font-medium transition-colors hover:text-text-primary"
      onClick={() => onSortChange(nextSort(sort, sortKey))}
    >
      {label}
      {Arrow && <Arrow className="size-3.5" aria-hidden="true" />}
    </button>
  );
}

function Spacer({ height }: { height: number }) {
  return height > 0 ? <tr aria-hidden="true" style={{ height }} /> : null;
}

/** The visible listings as table rows; only the rows near the view are drawn. */
export function ListingTable({
  listings,
  actions,
  selection,
  sold,
  sort = null,
  onSortChange,
}: {
  listings: readonly Listing[];
  actions: ListingActions;
  selection?: ListingSelection;
  /** The items of which some listing is sold, among all the screen holds. */
  sold?: ReadonlySet<string>;
  /** The order the listings come in; with `onSortChange`, the Item, Price and Views headers order the table. */
  sort?: ListingSort;
  onSortChange?: (sort: ListingSort) => void;
}) {
  const boxRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const { virtualizer, scrollMargin } = useWindowedList({
    count: listings.length,
    estimateSize: ESTIMATED_ROW_HEIGHT,
    overscan: 1,
    outerRef: boxRef,
    anchorRef: bodyRef,
  });
  const { entersOnMount, leaving, setDrawn, forget } = useRowTransitions(listings);

  // The keyboard's focus row is kept in view, drawn or not.
  const focusedId = selection?.focusedId ?? null;
  useEffect(() => {
    if (focusedId === null) return;
    const index = listings.findIndex((listing) => listing.id === focusedId);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: "auto" });
    // Only a move of the focus scrolls; a keystroke in the search must not.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focusedId]);

  const items = virtualizer.getVirtualItems();
  const drawn = items.map((item) => listings[item.index]).filter((listing) => listing !== undefined);
  useLayoutEffect(() => setDrawn(drawn));

  const top = items.length > 0 ? items[0].start - scrollMargin : 0;
  const bottom = items.length > 0 ? virtualizer.getTotalSize() - (items[items.length - 1].end - scrollMargin) : 0;

  // One flat list keyed by listing: a row that leaves keeps its element and
  // only turns to its exit motion, and a leaving row whose listing comes back
  // turns round, instead of either being built again.
  const rows: ReactNode[] = [];
  const addLeaving = (after: string | null) => {
    for (const row of leaving) {
      if (row.after !== after) continue;
      rows.push(
        <TableRow
          key={row.listing.id}
          listing={row.listing}
          actions={actions}
          leaving={row}
          onLeft={forget}
          onToggle={selection?.toggle}
        />,
      );
    }
  };
  addLeaving(null);
  for (const item of items) {
    const listing = listings[item.index];
    if (!listing) continue;
    rows.push(
      <TableRow
        key={listing.id}
        listing={listing}
        actions={actions}
        enter={entersOnMount(listing.id)}
        rowRef={virtualizer.measureElement}
        index={item.index}
        selected={selection?.selection.ids.has(listing.id)}
        focused={focusedId === listing.id}
        itemSold={sold !== undefined && itemHasSold(listing, sold)}
        onToggle={selection?.toggle}
      />,
    );
    addLeaving(listing.id);
  }

  return (
    <div ref={boxRef} data-keyboard-table={selection ? "" : undefined} className="overflow-hidden rounded-xl border border-border bg-bg-card">
      <div className="overflow-x-auto">
        <table className="w-full">
          <thead>
            <tr className="border-b border-border bg-bg-tertiary">
              {COLUMNS.map(({ label, sortKey }) => {
                const sortable = sortKey !== undefined && onSortChange !== undefined;
                const name = sortable ? <SortButton label={label} sortKey={sortKey} sort={sort} onSortChange={onSortChange} /> : label;
                return (
                  <th
                    key={label}
                    aria-sort={sortable ? (sort?.key === sortKey ? sort.direction : "none") : undefined}
                    className="px-4 py-3 text-left text-sm font-medium text-text-secondary"
                  >
                    {label === "Item" && selection ? (
                      <span className="flex items-center gap-3">
                        <SelectAllBox selection={selection} />
                        {name}
                      </span>
                    ) : (
                      name
                    )}
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody ref={bodyRef}>
            <Spacer key="before" height={top} />
            {rows}
            <Spacer key="after" height={bottom} />
          </tbody>
        </table>
      </div>
    </div>
  );
}
