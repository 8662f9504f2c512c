import { Link } from "react-router";
import { marketplaceLabel, type Listing } from "../../api/records";
import { MarketplaceBadge, StatusBadge } from "../../listing/ListingBadges";
import { listingDetailsPath } from "../../listing/listingPaths";
import { formatPrice } from "../../ui/format";
import { LoadingSpinner } from "./DetailsPanel";
import type { Related } from "./useListingDetails";

export type OtherMarketplacesProps = {
  listing: Listing;
  /** Every listing of the item, this one among them. */
  item: Related<Listing[]>;
  /** The history entry's state, which the other listings' details keep. */
  entryState: unknown;
};

/** The same item's listings elsewhere, each leading to its own details. */
export function OtherMarketplaces({ listing, item, entryState }: OtherMarketplacesProps) {
  if (item.state === "loading") return <LoadingSpinner label="Loading other marketplaces" />;
  if (item.state === "failed") return <p className="text-sm text-text-muted">The item's other listings could not be loaded.</p>;
  const others = item.value.filter((other) => other.id !== listing.id);
  if (others.length === 0) return <p className="text-sm text-text-muted">This item is listed on no other marketplace.</p>;
  return (
    <ul className="flex flex-col gap-2">
      {others.map((other) => (
        <li key={other.id}>
          <Link
            to={listingDetailsPath(other.id)}
            // In place of this entry, so Back still leads where it led from here.
            replace
            state={entryState}
            aria-label={`${marketplaceLabel(other.marketplace)} listing`}
            className="flex items-center justify-between gap-3 rounded-lg bg-bg-tertiary px-3 py-2 transition-colors hover:bg-dark-hover"
          >
            <span className="flex items-center gap-2">
              <MarketplaceBadge marketplace={other.marketplace} />
              <StatusBadge status={other.status} />
            </span>
            <span className="text-sm font-semibold text-pw-yellow">{formatPrice(other.price)}</span>
          </Link>
        </li>
      ))}
    </ul>
  );
}
