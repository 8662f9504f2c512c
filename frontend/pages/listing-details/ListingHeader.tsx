import type { Listing } from "../../api/records";
import { MarketplaceBadge, StatusBadge } from "../../listing/ListingBadges";
import { showsOriginalPrice } from "../../listing/listingView";
import { SyncStateLine } from "../../sync/SyncStateLine";
import { formatPrice } from "../../ui/format";

export type ListingHeaderProps = {
  listing: Listing;
  /** Tries the listing's failed marketplace steps again. */
  onRetrySync?: () => void;
  retrying?: boolean;
};

/** Title, PWID and listing number, where it is listed and what it costs. */
export function ListingHeader({ listing, onRetrySync, retrying }: ListingHeaderProps) {
  return (
    <header className="mb-6 flex flex-col gap-4 lg:flex-row lg:items-start lg:justify-between">
      <div className="min-w-0">
        <h1 className="break-words text-3xl/[1.2] font-bold text-text-primary">{listing.title}</h1>
        <p className="mt-1 text-text-secondary">
          {listing.pwid}
          {listing.listingId ? ` · ${listing.listingId}` : ""}
        </p>
        <div className="mt-3 flex flex-wrap gap-2">
          <MarketplaceBadge marketplace={listing.marketplace} />
          <StatusBadge status={listing.status} />
        </div>
        <SyncStateLine listing={listing} onRetry={onRetrySync} retrying={retrying} wrap className="mt-2 text-sm" />
      </div>
      <div className="flex shrink-0 flex-col items-start lg:items-end">
        <p className="text-3xl font-bold text-pw-yellow">{formatPrice(listing.price)}</p>
        {showsOriginalPrice(listing) && (
          <p className="text-sm text-text-muted line-through" aria-label="Original price">
            {formatPrice(listing.originalPrice)}
          </p>
        )}
      </div>
    </header>
  );
}
