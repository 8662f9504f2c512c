import type { ReactNode } from "react";
import type { PalletFigures } from "../../api/records";
import { formatRatio, profitTone } from "../../costs/costText";
import { cn } from "../../ui/cn";
import { formatCount, formatTotal } from "../../ui/format";

export type Figure = { label: string; value: ReactNode; tone?: string };

/** A pallet's figures as labelled tiles; the label names each value for assistive technology too. */
export function FigureTiles({ figures, className }: { figures: readonly Figure[]; className?: string }) {
  return (
    <dl className={cn("grid grid-cols-3 gap-3 md:grid-cols-5 lg:grid-cols-9", className)}>
      {figures.map(({ label, value, tone }) => (
        <div key={label} className="min-w-0 rounded-lg bg-bg-tertiary p-3">
          <dt className="truncate text-xs text-text-muted">{label}</dt>
          <dd className={cn("mt-1 truncate font-semibold", tone ?? "text-text-primary")}>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

/** What a pallet's items have done: how many are listed and sold, what they earned and what came of the cost. */
export function palletFigures(figures: PalletFigures): Figure[] {
  return [
    { label: "Items", value: formatCount(figures.items) },
    { label: "Listed", value: formatCount(figures.listed) },
    { label: "Sold", value: formatCount(figures.sold) },
    { label: "Revenue", value: formatTotal(figures.revenue), tone: "text-pw-yellow" },
    { label: "Fees", value: formatTotal(figures.fees) },
    { label: "Shipping", value: formatTotal(figures.shippingCost) },
    { label: "Profit", value: formatTotal(figures.profit), tone: profitTone(figures.profit) },
    { label: "Return on cost", value: formatRatio(figures.roi) },
    { label: "Sell-through", value: formatRatio(figures.sellThrough) },
  ];
}
