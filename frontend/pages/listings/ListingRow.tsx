import { useCallback, useRef, type MouseEvent as ReactMouseEvent, type Ref } from "react";
import { Eye } from "lucide-react";
import { conditionLabel } from "../../api/records";
import { cn } from "../../ui/cn";
import { formatCount, formatPrice } from "../../ui/format";
import type { ListingItemProps } from "./ListingCard";
import { ListingActionMenu } from "./ListingActionMenu";
import { listingDetailsPath } from "../../listing/listingPaths";
import { MarketplaceBadge, StatusBadge } from "../../listing/ListingBadges";
import { ListingPicture } from "./ListingPicture";
import { SyncStateLine } from "../../sync/SyncStateLine";
import { listingPwid, listingTitle, showsOriginalPrice, viewCount } from "../../listing/listingView";
import { useRowMotion } from "./rowMotion";

export type ListingRowProps = ListingItemProps & {
  /** Fade in from 10 px below when mounted (the listing just joined the table). */
  enter?: boolean;
  /** Fade out 10 px upwards (the listing just left the table), then call onLeft. */
  leaving?: boolean;
  onLeft?: () => void;
  rowRef?: Ref<HTMLTableRowElement>;
  index?: number;
  /** With a selection: the row's box, ticked or not; `range` when Shift was held. */
  selected?: boolean;
  onSelect?: (range: boolean) => void;
  /** The keyboard's focus row. */
  focused?: boolean;
};

const CELL = "p-4";

// A click on one of the row's own controls (its box, its menu, a link in a
// cell) is theirs, not the row's.
const onAControl = (event: ReactMouseEvent) =>
  (event.target as Element).closest("a, button, input, select, textarea, label, [role=menu]") !== null;
const VIEWS_ICON = <Eye className="size-4" aria-hidden="true" />;

export function ListingRow({
  listing,
  onView,
  onEdit,
  onDelete,
  onMarkSold,
  onAction,
  itemSold,
  onRetrySync,
  enter = true,
  leaving = false,
  onLeft,
  rowRef,
  index,
  selected = false,
  onSelect,
  focused = false,
}: ListingRowProps) {
  const row = useRef<HTMLTableRowElement | null>(null);
  const setRow = useCallback(
    (element: HTMLTableRowElement | null) => {
      row.current = element;
      if (typeof rowRef === "function") rowRef(element);
      else if (rowRef) rowRef.current = element;
    },
    [rowRef],
  );
  useRowMotion(row, { enter, leaving, onLeft });
  return (
    <tr
      ref={setRow}
      data-index={index}
      aria-hidden={leaving || undefined}
      aria-selected={onSelect ? selected : undefined}
      data-focused={focused || undefined}
      // A click on the row's body opens the listing as View Details does;
      // with Ctrl, Cmd or Shift, or the middle button, in a new tab. The row
      // takes the click itself: a link stretched over a table row would need
      // the row to hold it, which not every web view lets a row do.
      onClick={(event) => {
        if (onAControl(event)) return;
        if (event.ctrlKey || event.metaKey || event.shiftKey) {
          window.open(listingDetailsPath(listing.id), "_blank", "noopener");
        } else if (event.button === 0 && !event.altKey) {
          onView();
        }
      }}
      onAuxClick={(event) => {
        if (event.button === 1 && !onAControl(event)) window.open(listingDetailsPath(listing.id), "_blank", "noopener");
      }}
      className={cn(
        "cursor-pointer border-b border-border transition-colors hover:bg-bg-tertiary/50",
        selected && "bg-pw-yellow/5",
        focused && "outline-2 -outline-offset-2 outline-pw-yellow",
        leaving && "pointer-events-none",
      )}
    >
      <td className={CELL}>
        <div className="flex items-center gap-3">
          {onSelect && (
            <input
              type="checkbox"
              aria-label={`Select ${listingTitle(listing)}`}
              className="size-4 shrink-0 accent-pw-yellow"
              checked={selected}
              onChange={(event) => onSelect((event.nativeEvent as MouseEvent).shiftKey === true)}
            />
          )}
          <ListingPicture listing={listing} size="row" />
          <div className="min-w-0">
            <p className="max-w-xs truncate font-medium text-text-primary">{listingTitle(listing)}</p>
            <p className="text-sm text-text-muted">{listingPwid(listing)}</p>
          </div>
        </div>
      </td>
      <td className={CELL}>
        <MarketplaceBadge marketplace={listing.marketplace} />
      </td>
      <td className={CELL}>
        <StatusBadge status={listing.status} />
        <SyncStateLine listing={listing} onRetry={onRetrySync} className="mt-1 max-w-48" />
      </td>
      <td className={cn(CELL, "text-sm text-text-secondary")}>{conditionLabel(listing.condition)}</td>
      <td className={CELL}>
        <span className="font-semibold text-pw-yellow">{formatPrice(listing.price)}</span>
        {showsOriginalPrice(listing) && (
          <span className="ml-2 text-sm text-text-muted line-through">{formatPrice(listing.originalPrice)}</span>
        )}
      </td>
      <td className={CELL}>
        <div className="flex items-center gap-2 text-sm text-text-secondary">
          {VIEWS_ICON}
          <span>{formatCount(viewCount(listing))}</span>
        </div>
      </td>
      <td className={CELL}>
        <ListingActionMenu
          listing={listing}
          onView={onView}
          onEdit={onEdit}
          onDelete={onDelete}
          onMarkSold={onMarkSold}
          onAction={onAction}
          itemSold={itemSold}
        />
      </td>
    </tr>
  );
}
