import type { Ref } from "react";
import { motion } from "motion/react";
import { Eye } from "lucide-react";
import { conditionLabel } from "../../api/records";
import { cn } from "../../ui/cn";
import { formatCount, formatPrice } from "../../ui/format";
import type { ListingItemProps } from "./ListingCard";
import { ListingActionMenu } from "./ListingActionMenu";
import { MarketplaceBadge, StatusBadge } from "./ListingBadges";
import { ListingPicture } from "./ListingPicture";
import { listingPwid, listingTitle, showsOriginalPrice, viewCount } from "./listingView";

export type ListingRowProps = ListingItemProps & {
  /** Fade in from 10 px below when mounted (the listing just joined the table). */
  enter?: boolean;
  /** Fade out 10 px upwards (the listing just left the table), then call onLeft. */
  leaving?: boolean;
  onLeft?: () => void;
  rowRef?: Ref<HTMLTableRowElement>;
  index?: number;
};

const CELL = "p-4";
// The slide is animated as the row's whole transform rather than as a y
// offset: the browser then runs it (and the fade) off the page's main thread,
// so rows entering and leaving cost a search keystroke nothing after they
// start. The timing is the default motion of an offset and of an opacity.
const BELOW = { opacity: 0, transform: "translateY(10px)" };
const SHOWN = { opacity: 1, transform: "translateY(0px)" };
const ABOVE = { opacity: 0, transform: "translateY(-10px)" };
const ROW_MOTION = {
  transform: { type: "spring", stiffness: 500, damping: 25, mass: 1, restSpeed: 10 },
  opacity: { duration: 0.3, ease: [0.25, 0.1, 0.35, 1] },
} as const;
const VIEWS_ICON = <Eye className="size-4" aria-hidden="true" />;

export function ListingRow({
  listing,
  onView,
  onEdit,
  onDelete,
  onMarkSold,
  enter = true,
  leaving = false,
  onLeft,
  rowRef,
  index,
}: ListingRowProps) {
  return (
    <motion.tr
      ref={rowRef}
      data-index={index}
      aria-hidden={leaving || undefined}
      className={cn("border-b border-border transition-colors hover:bg-bg-tertiary/50", leaving && "pointer-events-none")}
      initial={enter ? BELOW : false}
      animate={leaving ? ABOVE : SHOWN}
      transition={ROW_MOTION}
      onAnimationComplete={leaving ? onLeft : undefined}
    >
      <td className={CELL}>
        <div className="flex items-center gap-3">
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
        <ListingActionMenu listing={listing} onView={onView} onEdit={onEdit} onDelete={onDelete} onMarkSold={onMarkSold} />
      </td>
    </motion.tr>
  );
}
