import { motion } from "motion/react";
import { marketplaceColor, marketplaceLabel, type MarketplaceMetrics } from "../../api/records";
import { BorderBeam } from "../../ui/BorderBeam";
import { THEME_COLORS } from "../../ui/themeColors";
import { formatCount, formatDecimal, formatTotal } from "../../ui/format";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { byDescending, largestOf, shareOfLargest } from "./figures";

const EASE_OUT = [0, 0, 0.58, 1] as const;

export type MarketplaceRevenueListProps = { metrics: MarketplaceMetrics[] };

/** Each marketplace's revenue as a bar, the best-earning one at full length. */
export function MarketplaceRevenueList({ metrics }: MarketplaceRevenueListProps) {
  const entries = byDescending(metrics, (entry) => entry.totalRevenue);
  const largest = largestOf(entries.map((entry) => entry.totalRevenue));
  return (
    <div className="flex flex-col gap-4">
      {entries.map((entry, index) => {
        const color = marketplaceColor(entry.marketplace);
        return (
          <SpotlightCard key={`${index}-${entry.marketplace}`} className="shrink-0 rounded-lg" data-testid="marketplace-revenue">
            <div className="relative overflow-hidden rounded-lg p-2">
              {index === 0 && <BorderBeam size={100} duration={10} colorFrom={color} colorTo={THEME_COLORS.pwYellow} />}
              <div className="mb-1 flex items-center justify-between">
                <div className="flex items-center gap-2">
                  <span className="size-3 shrink-0 rounded-full" style={{ backgroundColor: color }} aria-hidden="true" />
                  <span className="text-sm font-medium text-text-primary">{marketplaceLabel(entry.marketplace)}</span>
                </div>
                <span className="font-semibold text-pw-yellow">{formatTotal(entry.totalRevenue)}</span>
              </div>
              <div className="h-2 overflow-hidden rounded-full bg-bg-tertiary">
                <motion.div
                  className="h-full rounded-full"
                  style={{ backgroundColor: color }}
                  initial={{ width: 0 }}
                  animate={{ width: `${shareOfLargest(entry.totalRevenue, largest)}%` }}
                  transition={{ duration: 0.5, ease: EASE_OUT, delay: 0.2 }}
                />
              </div>
              <div className="mt-1 flex justify-between text-xs text-text-muted">
                <span>{formatCount(entry.activeListings)} active</span>
                <span>{formatCount(entry.totalSold)} sold</span>
                <span>{formatDecimal(entry.sellThroughRate, 1)}% sell-through</span>
              </div>
            </div>
          </SpotlightCard>
        );
      })}
    </div>
  );
}
