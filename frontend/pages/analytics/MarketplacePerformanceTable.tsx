import { Calendar } from "lucide-react";
import { marketplaceColor, marketplaceLabel, type MarketplaceMetrics } from "../../api/records";
import { cn } from "../../ui/cn";
import { formatCount, formatDecimal, formatPrice, formatTotal } from "../../ui/format";
import { byDescending, sellThroughTone, type SellThroughTone } from "./figures";

const TONE_CLASSES: Record<SellThroughTone, string> = {
  success: "text-success",
  warning: "text-warning",
  error: "text-error",
};

const NUMBER_HEADS = ["Active", "Sold", "Revenue", "Avg. Price", "Avg. Days", "Sell-Through"];

export function MarketplacePerformanceTable({ metrics }: { metrics: MarketplaceMetrics[] }) {
  const rows = byDescending(metrics, (entry) => entry.totalRevenue);
  return (
    <section className="overflow-hidden rounded-xl border border-border bg-bg-card" aria-labelledby="marketplace-performance">
      <div className="flex items-center gap-2 border-b border-border p-4">
        <Calendar className="size-5 text-pw-yellow" aria-hidden="true" />
        <h2 id="marketplace-performance" className="font-semibold text-text-primary">
          Marketplace Performance
        </h2>
      </div>
      {/* Cells keep to one line, so a narrow window scrolls the table sideways instead of squeezing it. */}
      <div className="overflow-x-auto">
        <table className="w-full whitespace-nowrap">
          <thead>
            <tr className="bg-bg-tertiary">
              <th className="px-4 py-3 text-left text-sm font-medium text-text-secondary">Marketplace</th>
              {NUMBER_HEADS.map((head) => (
                <th key={head} className="px-4 py-3 text-right text-sm font-medium text-text-secondary">
                  {head}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((entry, index) => (
              <tr
                key={`${index}-${entry.marketplace}`}
                className="border-b border-border transition-colors duration-150 hover:bg-bg-tertiary/50"
              >
                <td className="p-4">
                  <div className="flex items-center gap-2">
                    <span
                      className="size-3 shrink-0 rounded-full"
                      style={{ backgroundColor: marketplaceColor(entry.marketplace) }}
                      aria-hidden="true"
                    />
                    <span className="font-medium text-text-primary">{marketplaceLabel(entry.marketplace)}</span>
                  </div>
                </td>
                <td className="p-4 text-right text-text-secondary">{formatCount(entry.activeListings)}</td>
                <td className="p-4 text-right text-text-secondary">{formatCount(entry.totalSold)}</td>
                <td className="p-4 text-right font-semibold text-pw-yellow">{formatTotal(entry.totalRevenue)}</td>
                <td className="p-4 text-right text-text-secondary">{formatPrice(entry.averagePrice)}</td>
                <td className="p-4 text-right text-text-secondary">{formatDecimal(entry.averageDaysToSell, 1)}</td>
                <td className={cn("p-4 text-right font-medium", TONE_CLASSES[sellThroughTone(entry.sellThroughRate)])}>
                  {formatDecimal(entry.sellThroughRate, 1)}%
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
