import { Link } from "react-router";
import type { PalletItem } from "../../api/records";
import { COST_SOURCE_LABELS, profitTone } from "../../costs/costText";
import { StatusBadge } from "../../listing/ListingBadges";
import { listingDetailsPath } from "../../listing/listingPaths";
import { cn } from "../../ui/cn";
import { formatPrice } from "../../ui/format";

const HEADS: [string, "left" | "right"][] = [
  ["Item", "left"],
  ["Cost", "right"],
  ["Status", "left"],
  ["Sale price", "right"],
  ["Fees", "right"],
  ["Shipping", "right"],
  ["Profit", "right"],
];

const amountOrDash = (value: number | undefined) => (value === undefined ? "—" : formatPrice(value));

/** A cost's source beside it: the item's own cost, or its share of the pallet's. */
function CostSourcePill({ source }: { source: PalletItem["costSource"] }) {
  return (
    <span
      className={cn(
        "rounded-full px-2 py-0.5 text-xs font-medium",
        source === "OWN" ? "bg-info/10 text-info" : "bg-bg-tertiary text-text-secondary",
      )}
    >
      {COST_SOURCE_LABELS[source]}
    </span>
  );
}

/** A pallet's items, each with what it cost and, once sold, what it earned. */
export function PalletItemsTable({ items }: { items: readonly PalletItem[] }) {
  if (items.length === 0) {
    return <p className="text-sm text-text-muted">No listing names this pallet yet. Give a listing this pallet code to count its item here.</p>;
  }
  return (
    // Cells keep to one line. The item column takes the room the figures leave and cuts a long title
    // short, so that the figures stay in view; a window too narrow for its least scrolls the table sideways.
    <div className="-mx-5 overflow-x-auto">
      <table className="w-full whitespace-nowrap text-sm" aria-label="Items">
        <thead>
          <tr className="bg-bg-tertiary">
            {HEADS.map(([head, align]) => (
              <th
                key={head}
                className={cn("px-4 py-3 font-medium text-text-secondary", align === "left" ? "text-left" : "text-right", head === "Item" && "w-full")}
              >
                {head}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {items.map((item) => (
            <tr key={item.pwid} className="border-b border-border transition-colors duration-150 last:border-b-0 hover:bg-bg-tertiary/50">
              <td className="max-w-0 min-w-40 px-4 py-3">
                {item.listingIds.length > 0 ? (
                  <Link to={listingDetailsPath(item.listingIds[0])} className="block truncate font-medium text-text-primary hover:text-pw-yellow">
                    {item.title || item.pwid}
                  </Link>
                ) : (
                  <span className="block truncate font-medium text-text-primary">{item.title || item.pwid}</span>
                )}
                <span className="text-xs text-text-muted">{item.pwid}</span>
              </td>
              <td className="px-4 py-3 text-right">
                <span className="inline-flex items-center gap-2">
                  <span className="text-text-primary">{formatPrice(item.cost)}</span>
                  <CostSourcePill source={item.costSource} />
                </span>
              </td>
              <td className="px-4 py-3">
                <StatusBadge status={item.status} />
              </td>
              <td className="px-4 py-3 text-right text-text-secondary">{amountOrDash(item.soldPrice)}</td>
              <td className="px-4 py-3 text-right text-text-secondary">{amountOrDash(item.fees)}</td>
              <td className="px-4 py-3 text-right text-text-secondary">{amountOrDash(item.shippingCost)}</td>
              <td className={cn("px-4 py-3 text-right font-semibold", item.profit === undefined ? "text-text-muted" : profitTone(item.profit))}>
                {amountOrDash(item.profit)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
