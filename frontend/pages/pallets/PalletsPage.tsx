import { useCallback, useState } from "react";
import { Boxes, CircleDollarSign, Plus, RefreshCw, TrendingUp, Wallet } from "lucide-react";
import type { Pallet } from "../../api/records";
import { profitTone } from "../../costs/costText";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { formatCount, formatTotal } from "../../ui/format";
import { NoticeStack } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SummaryTile } from "../../ui/SummaryTile";
import { PalletCard } from "./PalletCard";
import { PalletDialog, type PalletDialogMode } from "./PalletDialog";
import { usePallets } from "./usePallets";

function NoPallets() {
  return (
    <div className="flex flex-col items-center py-12 text-center">
      <Boxes className="size-12 text-text-muted" aria-hidden="true" />
      <p className="mt-4 text-text-secondary">No pallets yet</p>
      <p className="mt-1 max-w-md text-sm text-text-muted">
        Record what you paid for a pallet, or give your listings a pallet code, to see what each item cost and what the pallet earned.
      </p>
    </div>
  );
}

/** The screen's totals over every pallet it shows. */
function totalsOf(pallets: readonly Pallet[]) {
  return pallets.reduce(
    (sum, pallet) => ({
      totalCost: sum.totalCost + pallet.totalCost,
      recovered: sum.recovered + pallet.figures.recovered,
      profit: sum.profit + pallet.figures.profit,
    }),
    { totalCost: 0, recovered: 0, profit: 0 },
  );
}

/** The pallets the seller bought, what each cost and what its items have earned, at /pallets. */
export function PalletsPage() {
  const screen = usePallets();
  const [dialog, setDialog] = useState<PalletDialogMode | null>(null);
  const { pallets, saved, refresh, notices } = screen;

  const onSaved = useCallback(
    (pallet: Pallet | undefined) => {
      setDialog(null);
      if (!pallet) return refresh();
      saved(pallet);
      notices.show(`Saved pallet ${pallet.code}`);
    },
    [saved, refresh, notices.show],
  );
  const edit = useCallback((pallet: Pallet) => setDialog({ kind: "edit", pallet }), []);
  const recordCost = useCallback((pallet: Pallet) => setDialog({ kind: "create", code: pallet.code }), []);
  const totals = totalsOf(pallets);

  return (
    <div className="flex flex-col p-6">
      <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h1 className="text-3xl/[1.2] font-bold text-text-primary">Pallets</h1>
          <p className="mt-1 text-text-secondary">What each pallet cost you, and what its items have earned</p>
          {screen.showingSamples && !screen.loading && <SampleDataNotice className="mt-2" />}
        </div>
        <div className="flex flex-wrap gap-3">
          <Button variant="secondary" onClick={refresh}>
            <RefreshCw className={cn("size-5", screen.loading && "animate-spin")} aria-hidden="true" />
            Refresh
          </Button>
          <Button variant="primary" onClick={() => setDialog({ kind: "create" })}>
            <Plus className="size-5" aria-hidden="true" />
            New Pallet
          </Button>
        </div>
      </header>

      {screen.loading ? (
        <div className="flex justify-center py-12" role="status" aria-label="Loading pallets">
          <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
        </div>
      ) : pallets.length === 0 ? (
        <NoPallets />
      ) : (
        <>
          <div className="mb-6 grid grid-cols-2 gap-4 md:grid-cols-4" role="group" aria-label="All pallets">
            <SummaryTile
              icon={<Boxes className="size-5 shrink-0 text-pw-yellow" aria-hidden="true" />}
              caption="Pallets"
              value={formatCount(pallets.length)}
              valueClass="text-pw-yellow"
              highlighted
            />
            <SummaryTile
              icon={<Wallet className="size-5 shrink-0 text-text-secondary" aria-hidden="true" />}
              caption="Total cost"
              value={formatTotal(totals.totalCost)}
              valueClass="text-text-primary"
            />
            <SummaryTile
              icon={<CircleDollarSign className="size-5 shrink-0 text-info" aria-hidden="true" />}
              caption="Recovered"
              value={formatTotal(totals.recovered)}
              valueClass="text-text-primary"
            />
            <SummaryTile
              icon={<TrendingUp className="size-5 shrink-0 text-success" aria-hidden="true" />}
              caption="Profit"
              value={formatTotal(totals.profit)}
              valueClass={profitTone(totals.profit)}
            />
          </div>
          <div className="flex flex-col gap-4">
            {pallets.map((pallet) => (
              <PalletCard key={pallet.code} pallet={pallet} onEdit={edit} onDelete={screen.remove} onRecordCost={recordCost} />
            ))}
          </div>
        </>
      )}

      <PalletDialog mode={dialog} onClose={() => setDialog(null)} onSaved={onSaved} />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
