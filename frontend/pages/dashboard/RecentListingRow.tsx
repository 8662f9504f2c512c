import { marketplaceColor, marketplaceLabel, type ListingStatus, type Marketplace } from "../../api/records";
import { formatPrice } from "../../ui/format";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { statusName } from "./overview";

export type RecentListingRowProps = {
  title: string;
  status: ListingStatus;
  price: number;
  marketplace: Marketplace;
};

export function RecentListingRow({ title, status, price, marketplace }: RecentListingRowProps) {
  return (
    <SpotlightCard className="shrink-0 rounded-lg" data-testid="recent-listing">
      <div className="flex items-center justify-between rounded-lg bg-bg-tertiary p-3">
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm text-text-primary">{title}</p>
          <div className="mt-1 flex items-center gap-2">
            <span className="size-2 shrink-0 rounded-full" style={{ backgroundColor: marketplaceColor(marketplace) }} aria-hidden="true" />
            <span className="text-xs text-text-secondary">{marketplaceLabel(marketplace)}</span>
          </div>
        </div>
        <div className="ml-4 text-right">
          <p className="font-semibold text-pw-yellow">{formatPrice(price)}</p>
          <p className="text-xs text-text-secondary">{statusName(status ?? "")}</p>
        </div>
      </div>
    </SpotlightCard>
  );
}
