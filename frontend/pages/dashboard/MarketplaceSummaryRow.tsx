import { marketplaceColor, marketplaceLabel, type Marketplace } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { cn } from "../../ui/cn";
import { formatCount, formatPrice, nounFor } from "../../ui/format";

export type MarketplaceSummaryRowProps = {
  marketplace: Marketplace;
  count: number;
  revenue: number;
  /** The leading marketplace: ringed and lit by a beam in its own colour. */
  isActive: boolean;
};

export function MarketplaceSummaryRow({ marketplace, count, revenue, isActive }: MarketplaceSummaryRowProps) {
  const color = marketplaceColor(marketplace);
  return (
    <div
      className={cn(
        "relative flex items-center justify-between overflow-hidden rounded-lg bg-bg-tertiary p-4",
        isActive && "ring-1 ring-pw-yellow/30",
      )}
      data-testid="marketplace-summary"
      data-leading={isActive || undefined}
    >
      {isActive && <BorderBeam size={80} duration={8} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}
      <div className="flex items-center gap-3">
        <span className="size-3 shrink-0 rounded-full" style={{ backgroundColor: color }} aria-hidden="true" />
        <span className="font-medium text-text-primary">{marketplaceLabel(marketplace)}</span>
      </div>
      <div className="text-right">
        {/* Always "listings", also for one: the row reads as a column of figures. */}
        <p className="font-semibold text-text-primary">{formatCount(count)} {nounFor(count, "listing")}</p>
        <p className="text-sm text-text-secondary">{formatPrice(revenue)}</p>
      </div>
    </div>
  );
}
