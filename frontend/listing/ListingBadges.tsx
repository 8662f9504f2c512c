import { memo } from "react";
import { marketplaceColor, marketplaceLabel, paleTint, statusColor, statusLabel } from "../api/records";
import type { ListingStatus, Marketplace } from "../api/records";

const PILL = "rounded-full px-2 py-1 text-xs font-medium";

/** The marketplace's dot and name on a pale tint of its colour. An unknown code gives an empty, uncoloured pill. */
// Memoised: a refilled card or row often shows the same marketplace or status again.
export const MarketplaceBadge = memo(function MarketplaceBadge({ marketplace }: { marketplace: Marketplace }) {
  const color = marketplaceColor(marketplace);
  return (
    <span
      data-slot="marketplace-badge"
      className={`inline-flex items-center gap-1 ${PILL}`}
      style={{ color, backgroundColor: paleTint(color) }}
    >
      <span className="size-2 shrink-0 rounded-full" style={{ backgroundColor: color }} aria-hidden="true" />
      {marketplaceLabel(marketplace)}
    </span>
  );
});

/** The status's name on a pale tint of its colour. An unknown code gives an empty, uncoloured pill. */
export const StatusBadge = memo(function StatusBadge({ status }: { status: ListingStatus }) {
  const color = statusColor(status);
  return (
    <span data-slot="status-badge" className={`inline-block ${PILL}`} style={{ color, backgroundColor: paleTint(color) }}>
      {statusLabel(status)}
    </span>
  );
});
