import type { ReactNode } from "react";
import { Link } from "react-router";
import { ExternalLink } from "lucide-react";
import { conditionLabel, formatLabel, marketplaceLabel, type Listing } from "../../api/records";
import { palletDetailsPath } from "../../costs/palletPaths";
import { webAddress } from "../../listing/externalUrl";
import { viewCount } from "../../listing/listingView";
import { formatCount, formatPrice } from "../../ui/format";
import { formatDateTime } from "./listingDetails";

type FactProps = { label: string; children: ReactNode };

function Fact({ label, children }: FactProps) {
  return (
    <div className="flex items-start justify-between gap-4 border-b border-border py-2 last:border-b-0">
      <dt className="shrink-0 text-sm text-text-muted">{label}</dt>
      <dd className="min-w-0 break-words text-right text-sm text-text-primary">{children}</dd>
    </div>
  );
}

export type ListingFactsProps = { listing: Listing };

/** The listing's facts, each with its label; the sale's only once it sold. */
export function ListingFacts({ listing }: ListingFactsProps) {
  const page = webAddress(listing.externalUrl);
  const sold = listing.status === "SOLD";
  return (
    <dl>
      <Fact label="Condition">{conditionLabel(listing.condition) || listing.condition}</Fact>
      <Fact label="Format">{listing.format ? formatLabel(listing.format) || listing.format : "—"}</Fact>
      <Fact label="Views">{formatCount(viewCount(listing))}</Fact>
      <Fact label="Watchers">{formatCount(typeof listing.watchers === "number" ? listing.watchers : 0)}</Fact>
      {sold && <Fact label="Sold for">{typeof listing.soldPrice === "number" ? formatPrice(listing.soldPrice) : "—"}</Fact>}
      {sold && <Fact label="Buyer">{listing.soldTo || "—"}</Fact>}
      {typeof listing.internalPalletId === "string" && listing.internalPalletId !== "" && (
        <Fact label="Pallet">
          <Link to={palletDetailsPath(listing.internalPalletId)} className="text-pw-yellow hover:underline">
            {listing.internalPalletId}
          </Link>
        </Fact>
      )}
      {typeof listing.costOfGoods === "number" && Number.isFinite(listing.costOfGoods) && (
        <Fact label="Cost">{formatPrice(listing.costOfGoods)}</Fact>
      )}
      <Fact label="Created">{formatDateTime(listing.createdAt)}</Fact>
      <Fact label="Updated">{formatDateTime(listing.updatedAt)}</Fact>
      <Fact label="Marketplace page">
        {page ? (
          <a href={page} target="_blank" rel="noopener noreferrer" className="inline-flex items-center gap-1 text-pw-yellow hover:underline">
            View on {marketplaceLabel(listing.marketplace)}
            <ExternalLink className="size-3.5" aria-hidden="true" />
          </a>
        ) : (
          <span className="text-text-muted">None</span>
        )}
      </Fact>
    </dl>
  );
}
