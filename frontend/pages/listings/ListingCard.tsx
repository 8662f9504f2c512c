import { useEffect, useState, type ComponentProps } from "react";
import { Eye } from "lucide-react";
import { marketplaceColor, type Listing } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { cn } from "../../ui/cn";
import { THEME_COLORS } from "../../ui/themeColors";
import { formatCount, formatPrice } from "../../ui/format";
import { TiltCard, TiltCardBody, TiltCardLayer, useMouseEnter } from "../../ui/TiltCard";
import { ListingActionMenu } from "./ListingActionMenu";
import { ListingDetailsLink } from "./ListingDetailsLink";
import type { LifecycleAction } from "../../listing/listingLifecycle";
import { MarketplaceBadge, StatusBadge } from "../../listing/ListingBadges";
import { ListingPicture } from "./ListingPicture";
import { SyncStateLine } from "../../sync/SyncStateLine";
import { syncView } from "../../sync/syncText";
import { listingPwid, listingTitle, showsOriginalPrice, viewCount } from "../../listing/listingView";

export type ListingItemProps = {
  listing: Listing;
  onView: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onMarkSold: () => void;
  /** A life-cycle entry of the menu; without it the menu offers none. */
  onAction?: (action: LifecycleAction) => void;
  /** Another listing of the item is sold: the menu does not offer it again. */
  itemSold?: boolean;
  /** Tries the listing's failed marketplace steps again; without it a failure offers no Retry. */
  onRetrySync?: () => void;
};

export type ListingCardProps = ListingItemProps & {
  /** With a selection: the card's box, ticked or not; `range` when Shift was held. */
  selected?: boolean;
  onSelect?: (range: boolean) => void;
  /** Some listing is ticked: every card shows its box, not only the one under the pointer. */
  selecting?: boolean;
};

/** How long the layers take to settle back after the pointer leaves (the tilt's transition). */
const SETTLE_MS = 200;
const FLAT = "[transform-style:flat] [&>*]:[transform-style:flat]";
const BODY =
  "group relative flex w-full flex-wrap items-start gap-x-4 gap-y-2 rounded-xl border border-border bg-bg-card p-4 transition-all hover:border-border-hover";
const BODY_FLAT = `${BODY} ${FLAT}`;
const BODY_SELECTED = "border-pw-yellow/60 bg-pw-yellow/5 hover:border-pw-yellow/80";
// At rest the box stays out of the card's look; the pointer, the keyboard's
// focus or a selection already begun brings it out.
const BOX =
  "absolute left-2 top-2 z-10 size-4 cursor-pointer accent-pw-yellow opacity-0 transition-opacity group-hover:opacity-100 focus-visible:opacity-100";
// A lifted layer stands in front of the card's link; it holds nothing to
// press, so a click on it goes through to the link.
const LAYER = "pointer-events-none";
// Elements that never change are made once: React then skips them when a
// search refills the card.
const VIEWS_ICON = <Eye className="size-4" aria-hidden="true" />;

/**
 * True while the card is hovered and for as long after as its layers take to
 * sink back, so that they ease down in depth rather than snapping flat.
 */
function useLifted(): boolean {
  const [hovered] = useMouseEnter();
  const [wasHovered, setWasHovered] = useState(hovered);
  const [leaves, setLeaves] = useState(0);
  const [settling, setSettling] = useState(false);
  if (hovered !== wasHovered) {
    setWasHovered(hovered);
    if (!hovered) {
      setLeaves(leaves + 1);
      setSettling(true);
    }
  }
  useEffect(() => {
    if (leaves === 0) return;
    const timer = setTimeout(() => setSettling(false), SETTLE_MS);
    return () => clearTimeout(timer);
  }, [leaves]);
  return hovered || settling;
}

/**
 * The card's body keeps its layers in 3D only while they are lifted. At rest
 * every layer sits at depth 0, so a flat body looks the same, and the browser
 * then draws each card as one surface instead of a stack of 3D planes: with
 * a screen full of cards that is what keeps a search keystroke within a frame.
 */
function ListingCardBody({ selected, ...props }: Omit<ComponentProps<typeof TiltCardBody>, "className"> & { selected: boolean }) {
  const lifted = useLifted();
  return <TiltCardBody className={cn(lifted ? BODY : BODY_FLAT, selected && BODY_SELECTED)} {...props} />;
}

export function ListingCard({
  listing,
  onView,
  onEdit,
  onDelete,
  onMarkSold,
  onAction,
  itemSold,
  onRetrySync,
  selected = false,
  onSelect,
  selecting = false,
}: ListingCardProps) {
  const active = listing.status === "ACTIVE";
  // A search refills the cards in place, and mounting a beam measures the
  // page's layout: once a card has had a beam, it keeps it and only hides it
  // while its listing is not active.
  const [beamMounted, setBeamMounted] = useState(active);
  if (active && !beamMounted) setBeamMounted(true);
  return (
    <TiltCard containerClassName="py-2" className="w-full">
      <ListingCardBody data-slot="listing-card" data-selected={selected || undefined} selected={selected}>
        <ListingDetailsLink listingId={listing.id} title={listingTitle(listing)} onView={onView} />
        {onSelect && (
          <input
            type="checkbox"
            aria-label={`Select ${listingTitle(listing)}`}
            className={cn(BOX, (selecting || selected) && "opacity-100")}
            checked={selected}
            onChange={(event) => onSelect((event.nativeEvent as MouseEvent).shiftKey === true)}
          />
        )}
        {beamMounted && (
          <BorderBeam
            size={100}
            duration={10}
            colorFrom={marketplaceColor(listing.marketplace)}
            colorTo={THEME_COLORS.pwYellow}
            className={active ? undefined : "hidden"}
          />
        )}
        <TiltCardLayer translateZ={20} className={cn(LAYER, "shrink-0")}>
          <ListingPicture listing={listing} size="card" />
        </TiltCardLayer>
        <TiltCardLayer translateZ={10} className={cn(LAYER, "min-w-0 flex-1")}>
          <h3 className="truncate font-medium text-text-primary">{listingTitle(listing)}</h3>
          {/* Cut like the title: in a narrow card a long PWID would run under the price. */}
          <p className="mt-1 truncate text-sm text-text-muted">{listingPwid(listing)}</p>
          <div className="mt-2 flex gap-2">
            <MarketplaceBadge marketplace={listing.marketplace} />
            <StatusBadge status={listing.status} />
          </div>
        </TiltCardLayer>
        <TiltCardLayer translateZ={30} className={cn(LAYER, "shrink-0 text-right")}>
          <p className="text-lg font-bold text-pw-yellow">{formatPrice(listing.price)}</p>
          {showsOriginalPrice(listing) && (
            <p className="text-sm text-text-muted line-through">{formatPrice(listing.originalPrice)}</p>
          )}
          <div className="mt-2 flex items-center justify-end gap-2 text-sm text-text-secondary">
            {VIEWS_ICON}
            <span>{formatCount(viewCount(listing))}</span>
          </div>
        </TiltCardLayer>
        {/* A line of its own under the text, price and menu, the width of all three: beside the
            price a marketplace's reason would be cut to a word or two. Last on screen, it keeps its
            place before the menu for the keyboard. */}
        {syncView(listing) && (
          <TiltCardLayer translateZ={10} className={cn(LAYER, "order-last min-w-0 basis-full pl-24")}>
            <SyncStateLine listing={listing} onRetry={onRetrySync} />
          </TiltCardLayer>
        )}
        <ListingActionMenu
          listing={listing}
          onView={onView}
          onEdit={onEdit}
          onDelete={onDelete}
          onMarkSold={onMarkSold}
          onAction={onAction}
          itemSold={itemSold}
        />
      </ListingCardBody>
    </TiltCard>
  );
}
