import type { ReactNode } from "react";
import { Receipt } from "lucide-react";
import type { Listing } from "../../api/records";
import { profitTone } from "../../costs/costText";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { formatPrice } from "../../ui/format";
import { formatDateTime } from "./listingDetails";
import { saleNet } from "./saleForm";
import { useItemCost, type ItemCost } from "./useItemCost";

function Line({ label, children, className }: { label: string; children: ReactNode; className?: string }) {
  return (
    <div className={cn("flex items-start justify-between gap-4 border-b border-border py-2 last:border-b-0", className)}>
      <dt className="shrink-0 text-sm text-text-muted">{label}</dt>
      <dd className="min-w-0 break-words text-right text-sm text-text-primary">{children}</dd>
    </div>
  );
}

const amountOf = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

/** An amount taken off the sale, or a dash for none recorded. */
const deduction = (value: number | undefined) => (value === undefined ? "—" : formatPrice(-value));

function costText(cost: ItemCost): ReactNode {
  if (cost.state === "loading") return <span className="text-text-muted">…</span>;
  if (cost.state === "unknown") return <span className="text-text-muted">Not recorded</span>;
  return (
    <>
      {formatPrice(-cost.amount)}
      <span className="ml-2 text-xs text-text-muted">{cost.source === "OWN" ? "own" : "pallet share"}</span>
    </>
  );
}

export type SalePanelProps = {
  listing: Listing;
  onEdit: (listing: Listing) => void;
};

/** A sold listing's own figures: when, what the marketplace and the shipping took, and what was left. */
export function SalePanel({ listing, onEdit }: SalePanelProps) {
  const cost = useItemCost(listing);
  const known = cost.state === "known" ? cost.amount : undefined;
  const net = saleNet(listing, known);
  return (
    <>
      <dl>
        <Line label="Sold on">{typeof listing.soldAt === "string" ? formatDateTime(listing.soldAt) : "—"}</Line>
        <Line label="Sale price">{amountOf(listing.soldPrice) === undefined ? "—" : formatPrice(amountOf(listing.soldPrice)!)}</Line>
        <Line label="Fees">{deduction(amountOf(listing.fees))}</Line>
        <Line label="Shipping">{deduction(amountOf(listing.shippingCost))}</Line>
        <Line label="Cost">{costText(cost)}</Line>
        <Line label="Net" className="font-semibold">
          <span className={cn("font-semibold", net === undefined ? "text-text-muted" : profitTone(net))} data-testid="sale-net">
            {net === undefined ? "—" : formatPrice(net)}
          </span>
        </Line>
      </dl>
      {net !== undefined && cost.state === "unknown" && (
        <p className="mt-2 text-xs text-text-muted">Before the item&apos;s cost, which is not recorded.</p>
      )}
      <div className="mt-4">
        <Button variant="secondary" size="sm" onClick={() => onEdit(listing)}>
          <Receipt className="size-4" aria-hidden="true" />
          Edit sale
        </Button>
      </div>
    </>
  );
}
