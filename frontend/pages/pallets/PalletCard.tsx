import { memo } from "react";
import { Link } from "react-router";
import { CircleDollarSign, SquarePen, Trash2 } from "lucide-react";
import type { Pallet } from "../../api/records";
import { formatDay, splitLabel } from "../../costs/costText";
import { palletDetailsPath } from "../../costs/palletPaths";
import { Button } from "../../ui/Button";
import { formatTotal } from "../../ui/format";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { FigureTiles, palletFigures } from "./PalletFigures";

export type PalletCardProps = {
  pallet: Pallet;
  onEdit: (pallet: Pallet) => void;
  onDelete: (pallet: Pallet) => void;
  /** Records the cost of a pallet that listings name without a record. */
  onRecordCost: (pallet: Pallet) => void;
};

/** A short pill beside the code: a pallet that listings name but whose cost nobody recorded. */
export function UnrecordedPill() {
  return (
    <span className="rounded-full border border-warning/30 bg-warning/10 px-2 py-0.5 text-xs font-medium text-warning">
      No cost recorded
    </span>
  );
}

/** One pallet: what it is, what it cost, and what its items have done. */
export const PalletCard = memo(function PalletCard({ pallet, onEdit, onDelete, onRecordCost }: PalletCardProps) {
  const facts: [string, string][] = [
    ["Supplier", pallet.supplier ?? "—"],
    ["Purchased", formatDay(pallet.purchasedAt)],
    ["Split", splitLabel(pallet.split)],
  ];
  return (
    <SpotlightCard className="rounded-xl">
      <article aria-label={`Pallet ${pallet.code}`} data-testid="pallet" className="rounded-xl border border-border bg-bg-card p-6">
        <div className="mb-4 flex flex-col gap-4 md:flex-row md:items-start md:justify-between">
          <div className="min-w-0">
            <h2 className="flex flex-wrap items-center gap-2 text-lg font-semibold text-text-primary">
              <Link to={palletDetailsPath(pallet.code)} className="break-all transition-colors hover:text-pw-yellow">
                {pallet.code}
              </Link>
              {!pallet.recorded && <UnrecordedPill />}
            </h2>
            {pallet.name && <p className="mt-1 break-words text-sm text-text-secondary">{pallet.name}</p>}
            <dl className="mt-2 flex flex-wrap gap-x-6 gap-y-1 text-sm">
              {facts.map(([label, value]) => (
                <div key={label} className="flex gap-2">
                  <dt className="text-text-muted">{label}</dt>
                  <dd className="break-words text-text-primary">{value}</dd>
                </div>
              ))}
            </dl>
          </div>
          <div className="flex shrink-0 flex-col items-start gap-3 md:items-end">
            <div className="md:text-right">
              <p className="text-sm text-text-muted">Total cost</p>
              <p className="text-xl font-bold text-pw-yellow" data-testid="pallet-total-cost">
                {pallet.recorded ? formatTotal(pallet.totalCost) : "—"}
              </p>
            </div>
            <div className="flex flex-wrap gap-2">
              {pallet.recorded ? (
                <>
                  <Button variant="secondary" size="sm" onClick={() => onEdit(pallet)} aria-label={`Edit pallet ${pallet.code}`}>
                    <SquarePen className="size-4" aria-hidden="true" />
                    Edit
                  </Button>
                  <Button
                    variant="ghost"
                    size="sm"
                    className="text-error hover:bg-error/10 hover:text-error"
                    onClick={() => onDelete(pallet)}
                    aria-label={`Delete pallet ${pallet.code}`}
                  >
                    <Trash2 className="size-4" aria-hidden="true" />
                    Delete
                  </Button>
                </>
              ) : (
                <Button size="sm" onClick={() => onRecordCost(pallet)} aria-label={`Record cost of pallet ${pallet.code}`}>
                  <CircleDollarSign className="size-4" aria-hidden="true" />
                  Record cost
                </Button>
              )}
            </div>
          </div>
        </div>
        <FigureTiles figures={palletFigures(pallet.figures)} />
      </article>
    </SpotlightCard>
  );
});
