import { useCallback, useEffect, useState, type ReactNode } from "react";
import { useNavigate, useParams } from "react-router";
import { motion } from "motion/react";
import { ArrowLeft, Boxes, CircleDollarSign, RefreshCw, SquarePen, Trash2 } from "lucide-react";
import { palletsApi } from "../../api/client";
import type { Pallet, PalletDetails } from "../../api/records";
import { formatDay, formatRatio, profitTone, splitLabel } from "../../costs/costText";
import { BACK_SCREEN_ATTRIBUTE } from "../../shortcuts/KeyboardShortcuts";
import { listenForCommands } from "../../shortcuts/shortcuts";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { failureText } from "../../ui/failureText";
import { formatCount, formatTotal } from "../../ui/format";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { PalletDialog, type PalletDialogMode } from "./PalletDialog";
import { UnrecordedPill } from "./PalletCard";
import { PalletItemsTable } from "./PalletItemsTable";
import { deleteQuestion, palletAfterDelete } from "./usePallets";
import { usePalletDetails } from "./usePalletDetails";

const EASE_OUT = [0, 0, 0.58, 1] as const;

/** One titled card of the details screen; its title names the region. */
function Panel({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <SpotlightCard className={cn("rounded-xl", className)}>
      <section className="h-full rounded-xl border border-border bg-bg-card p-5" aria-label={title}>
        <h2 className="mb-4 text-lg font-semibold text-text-primary">{title}</h2>
        {children}
      </section>
    </SpotlightCard>
  );
}

function Fact({ label, children, tone }: { label: string; children: ReactNode; tone?: string }) {
  return (
    <div className="flex items-start justify-between gap-4 border-b border-border py-2 last:border-b-0">
      <dt className="shrink-0 text-sm text-text-muted">{label}</dt>
      <dd className={cn("min-w-0 break-words text-right text-sm", tone ?? "text-text-primary")}>{children}</dd>
    </div>
  );
}

/** How much of what the pallet cost its sales have brought back, after fees and shipping. */
function Recovery({ pallet }: { pallet: PalletDetails }) {
  const { recovered, recoveredRatio } = pallet.figures;
  if (!pallet.recorded || recoveredRatio === null) {
    return <p className="text-sm text-text-muted">Record what the pallet cost to see how much of it the sales have brought back.</p>;
  }
  const share = Math.min(1, Math.max(0, recoveredRatio)) * 100;
  return (
    <div>
      <p className="text-2xl font-bold text-pw-yellow" data-testid="pallet-recovered">
        {formatRatio(recoveredRatio)}
      </p>
      <p className="mt-1 text-sm text-text-secondary">
        {formatTotal(recovered)} of {formatTotal(pallet.totalCost)} brought back by sales, after fees and shipping
      </p>
      <div
        className="mt-3 h-2 overflow-hidden rounded-full bg-bg-tertiary"
        role="meter"
        aria-label="Cost recovered"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(share)}
      >
        <motion.div
          className={cn("h-full rounded-full", recoveredRatio >= 1 ? "bg-success" : "bg-pw-yellow")}
          initial={{ width: 0 }}
          animate={{ width: `${share}%` }}
          transition={{ duration: 0.5, ease: EASE_OUT, delay: 0.2 }}
        />
      </div>
    </div>
  );
}

function Totals({ pallet }: { pallet: PalletDetails }) {
  const { figures } = pallet;
  return (
    <dl>
      <Fact label="Total cost">{pallet.recorded ? formatTotal(pallet.totalCost) : "Not recorded"}</Fact>
      <Fact label="Items">{formatCount(figures.items)}</Fact>
      <Fact label="Listed">{formatCount(figures.listed)}</Fact>
      <Fact label="Sold">{formatCount(figures.sold)}</Fact>
      <Fact label="Sell-through">{formatRatio(figures.sellThrough)}</Fact>
      <Fact label="Revenue" tone="text-pw-yellow">
        {formatTotal(figures.revenue)}
      </Fact>
      <Fact label="Fees">{formatTotal(figures.fees)}</Fact>
      <Fact label="Shipping">{formatTotal(figures.shippingCost)}</Fact>
      <Fact label="Cost of goods sold">{formatTotal(figures.costOfGoodsSold)}</Fact>
      <Fact label="Profit" tone={cn("font-semibold", profitTone(figures.profit))}>
        {formatTotal(figures.profit)}
      </Fact>
      <Fact label="Return on cost">{formatRatio(figures.roi)}</Fact>
      <Fact label="Unsold cost">{formatTotal(figures.unsoldCost)}</Fact>
      <Fact label="Recovered">{formatTotal(figures.recovered)}</Fact>
    </dl>
  );
}

function Unavailable({ title, text, children }: { title: string; text: string; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center py-16 text-center">
      <Boxes className="size-12 text-text-muted" aria-hidden="true" />
      <h1 className="mt-4 text-xl font-semibold text-text-primary">{title}</h1>
      <p className="mt-1 text-sm text-text-muted">{text}</p>
      <div className="mt-6 flex gap-3">{children}</div>
    </div>
  );
}

/** One pallet with its items, what each cost and earned, and what came of the whole cost, at /pallets/:code. */
export function PalletDetailsPage() {
  const code = useParams().code ?? "";
  const navigate = useNavigate();
  const details = usePalletDetails(code);
  const notices = useNotices();
  const [dialog, setDialog] = useState<PalletDialogMode | null>(null);
  const [deleting, setDeleting] = useState(false);
  const { load } = details;
  const back = useCallback(() => navigate("/pallets"), [navigate]);
  // Escape and Alt+Left do what the Back to Pallets control does.
  useEffect(() => listenForCommands((command) => command === "go-back" && back()), [back]);
  const keyboardBack = { [BACK_SCREEN_ATTRIBUTE]: "" };
  const backButton = (variant: "ghost" | "secondary" | "primary", size: "sm" | "md" = "md") => (
    <Button variant={variant} size={size} onClick={back}>
      <ArrowLeft className={size === "sm" ? "size-4" : "size-5"} aria-hidden="true" />
      Back to Pallets
    </Button>
  );

  if (load.state === "loading") {
    return (
      <div className="p-6">
        <div className="flex justify-center py-12" role="status" aria-label="Loading pallet">
          <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
        </div>
      </div>
    );
  }
  if (load.state === "missing") {
    return (
      <div className="p-6" {...keyboardBack}>
        <Unavailable title="Pallet not found" text="No record and no listing names this pallet code.">
          {backButton("primary")}
        </Unavailable>
      </div>
    );
  }
  if (load.state === "failed") {
    return (
      <div className="p-6" {...keyboardBack}>
        <Unavailable title="The pallet could not be loaded" text={load.message}>
          {backButton("secondary")}
          <Button variant="primary" onClick={details.retry}>
            <RefreshCw className="size-5" aria-hidden="true" />
            Try Again
          </Button>
        </Unavailable>
      </div>
    );
  }

  const { pallet } = load;
  const onSaved = (saved: Pallet | undefined) => {
    setDialog(null);
    if (saved) {
      details.saved(saved);
      notices.show(`Saved pallet ${saved.code}`);
    } else details.reload();
  };
  const remove = async () => {
    if (deleting || !window.confirm(deleteQuestion(pallet.code))) return;
    setDeleting(true);
    try {
      await palletsApi.delete(pallet.code);
      const after = await palletAfterDelete(pallet.code);
      if (!after) return back();
      details.replace(after);
      notices.show(`Deleted the record of pallet ${pallet.code}`);
    } catch (error) {
      console.error("Failed to delete pallet:", error);
      notices.show(`Pallet ${pallet.code} was not deleted: ${failureText(error)}`, "error");
    } finally {
      setDeleting(false);
    }
  };
  const about = [pallet.name, pallet.supplier].filter(Boolean).join(" · ");

  return (
    <div className="flex flex-col p-6" {...keyboardBack}>
      <div className="mb-4">{backButton("ghost", "sm")}</div>

      <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-start md:justify-between">
        <div className="min-w-0">
          <h1 className="flex flex-wrap items-center gap-3 break-all text-3xl/[1.2] font-bold text-text-primary">
            {pallet.code}
            {!pallet.recorded && <UnrecordedPill />}
          </h1>
          <p className="mt-1 text-text-secondary">{about || "A pallet of your listings"}</p>
          <p className="mt-1 text-sm text-text-muted">
            Purchased {formatDay(pallet.purchasedAt)} · {splitLabel(pallet.split)}
          </p>
          {load.sample && <SampleDataNotice className="mt-2" />}
        </div>
        <div className="flex shrink-0 flex-col items-start md:items-end">
          <p className="text-sm text-text-muted">Total cost</p>
          <p className="text-3xl font-bold text-pw-yellow">{pallet.recorded ? formatTotal(pallet.totalCost) : "—"}</p>
        </div>
      </header>

      <div className="mb-6 flex flex-wrap gap-2" role="group" aria-label="Pallet actions">
        {pallet.recorded ? (
          <>
            <Button variant="secondary" size="sm" onClick={() => setDialog({ kind: "edit", pallet })}>
              <SquarePen className="size-4" aria-hidden="true" />
              Edit Pallet
            </Button>
            <Button variant="ghost" size="sm" className="text-error hover:bg-error/10 hover:text-error" loading={deleting} onClick={remove}>
              <Trash2 className="size-4" aria-hidden="true" />
              Delete
            </Button>
          </>
        ) : (
          <Button size="sm" onClick={() => setDialog({ kind: "create", code: pallet.code })}>
            <CircleDollarSign className="size-4" aria-hidden="true" />
            Record cost
          </Button>
        )}
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <Panel title="Items" className="lg:col-span-2">
          <PalletItemsTable items={pallet.items} />
        </Panel>
        <div className="flex flex-col gap-6">
          <Panel title="Cost recovered">
            <Recovery pallet={pallet} />
          </Panel>
          <Panel title="Totals">
            <Totals pallet={pallet} />
          </Panel>
        </div>
      </div>

      <PalletDialog mode={dialog} onClose={() => setDialog(null)} onSaved={onSaved} />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
