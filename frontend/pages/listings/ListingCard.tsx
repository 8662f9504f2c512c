import { Eye } from "lucide-react";
import { marketplaceColor, type Listing } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { formatCount, formatPrice } from "../../ui/format";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";
import { ListingActionMenu } from "./ListingActionMenu";
import { MarketplaceBadge, StatusBadge } from "./ListingBadges";
import { ListingPicture } from "./ListingPicture";
import { listingPwid, listingTitle, showsOriginalPrice, viewCount } from "./listingView";

export type ListingItemProps = {
  listing: Listing;
  onView: () => void;
  onEdit: () => void;
  onDelete: () => void;
  onMarkSold: () => void;
};

export function ListingCard({ listing, onView, onEdit, onDelete, onMarkSold }: ListingItemProps) {
  return (
    <TiltCard containerClassName="py-2" className="w-full">
      <TiltCardBody
        data-slot="listing-card"
        className="relative flex w-full items-start gap-4 rounded-xl border border-border bg-bg-card p-4 transition-all hover:border-border-hover"
      >
        {/* Kept mounted and only hidden for other statuses: a search refills the
            cards in place, and mounting a beam measures the page's layout. */}
        <BorderBeam
          size={100}
          duration={10}
          colorFrom={marketplaceColor(listing.marketplace)}
          colorTo="#F1C40F"
          className={listing.status === "ACTIVE" ? undefined : "hidden"}
        />
        <TiltCardLayer translateZ={20} className="shrink-0">
          <ListingPicture listing={listing} size="card" />
        </TiltCardLayer>
        <TiltCardLayer translateZ={10} className="min-w-0 flex-1">
          <h3 className="truncate font-medium text-text-primary">{listingTitle(listing)}</h3>
          <p className="mt-1 text-sm text-text-muted">{listingPwid(listing)}</p>
          <div className="mt-2 flex gap-2">
            <MarketplaceBadge marketplace={listing.marketplace} />
            <StatusBadge status={listing.status} />
          </div>
        </TiltCardLayer>
        <TiltCardLayer translateZ={30} className="shrink-0 text-right">
          <p className="text-lg font-bold text-pw-yellow">{formatPrice(listing.price)}</p>
          {showsOriginalPrice(listing) && (
            <p className="text-sm text-text-muted line-through">{formatPrice(listing.originalPrice)}</p>
          )}
          <div className="mt-2 flex items-center justify-end gap-2 text-sm text-text-secondary">
            <Eye className="size-4" aria-hidden="true" />
            <span>{formatCount(viewCount(listing))}</span>
          </div>
        </TiltCardLayer>
        <ListingActionMenu key={listing.id} listing={listing} onView={onView} onEdit={onEdit} onDelete={onDelete} onMarkSold={onMarkSold} />
      </TiltCardBody>
    </TiltCard>
  );
}
