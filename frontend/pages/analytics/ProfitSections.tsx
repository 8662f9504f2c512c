import { useId, type ReactNode } from "react";
import { Link } from "react-router";
import { Boxes, CalendarRange, Download, PiggyBank, RefreshCw, Store, TrendingDown, Trophy, type LucideIcon } from "lucide-react";
import { marketplaceColor, marketplaceLabel, type ProfitFigures, type ProfitGrouping, type ProfitRow } from "../../api/records";
import { formatMonth, formatRatio, profitTone } from "../../costs/costText";
import { palletDetailsPath } from "../../costs/palletPaths";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { downloadCsv } from "../../ui/downloadCsv";
import { formatCount, formatPrice, formatTotal } from "../../ui/format";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { NO_PALLET, profitCsv, profitFileName } from "./profitCsv";
import type { ProfitByGrouping } from "./useProfit";

/** The items each end of the best and worst sellers shows. */
export const SELLERS_SHOWN = 5;

/** The best sellers by profit, and the worst (lowest first) among the rest, so no item stands in both. */
export function bestAndWorst(rows: readonly ProfitRow[]): { best: ProfitRow[]; worst: ProfitRow[] } {
  const byProfit = [...rows].sort((a, b) => b.profit - a.profit);
  return {
    best: byProfit.slice(0, SELLERS_SHOWN),
    worst: byProfit.slice(Math.max(SELLERS_SHOWN, byProfit.length - SELLERS_SHOWN)).reverse(),
  };
}

const FIGURE_HEADS = ["Sold", "Revenue", "Cost of Goods", "Fees", "Shipping", "Profit", "Return"];

function FigureCells({ figures, amount }: { figures: ProfitFigures; amount: (value: number) => string }) {
  return (
    <>
      <td className="p-4 text-right text-text-secondary">{formatCount(figures.itemsSold)}</td>
      <td className="p-4 text-right font-semibold text-pw-yellow">{amount(figures.revenue)}</td>
      <td className="p-4 text-right text-text-secondary">{amount(figures.costOfGoods)}</td>
      <td className="p-4 text-right text-text-secondary">{amount(figures.fees)}</td>
      <td className="p-4 text-right text-text-secondary">{amount(figures.shippingCost)}</td>
      <td className={cn("p-4 text-right font-semibold", profitTone(figures.profit))}>{amount(figures.profit)}</td>
      <td className="p-4 text-right text-text-secondary">{formatRatio(figures.roi)}</td>
    </>
  );
}

type ProfitTableProps = {
  title: string;
  icon: LucideIcon;
  keyHead: string;
  rows: readonly ProfitRow[];
  keyCell: (row: ProfitRow) => ReactNode;
  /** Group rows are totals; an item's figures are single amounts. */
  amount: (value: number) => string;
  totals?: ProfitFigures;
  empty: string;
  onExport: () => void;
};

/** One table of earnings, in the look of the marketplace performance table, with its export. */
function ProfitTable({ title, icon: Icon, keyHead, rows, keyCell, amount, totals, empty, onExport }: ProfitTableProps) {
  const headingId = useId();
  return (
    <section className="overflow-hidden rounded-xl border border-border bg-bg-card" aria-labelledby={headingId}>
      <div className="flex items-center justify-between gap-4 border-b border-border p-4">
        <h2 id={headingId} className="flex items-center gap-2 font-semibold text-text-primary">
          <Icon className="size-5 text-pw-yellow" aria-hidden="true" />
          {title}
        </h2>
        <Button variant="secondary" size="sm" onClick={onExport} disabled={rows.length === 0} aria-label={`Export CSV of ${title}`}>
          <Download className="size-4" aria-hidden="true" />
          Export CSV
        </Button>
      </div>
      {/* A narrow column scrolls the table sideways: the keyboard can reach it to scroll it, even when no cell holds a link. */}
      <div className="overflow-x-auto" role="group" aria-labelledby={headingId} tabIndex={0}>
        <table className="w-full whitespace-nowrap" aria-labelledby={headingId}>
          <thead>
            <tr className="bg-bg-tertiary">
              {/* The key column takes the room the figures leave, cutting a long title short before any figure goes out of view. */}
              <th className="w-full px-4 py-3 text-left text-sm font-medium text-text-secondary">{keyHead}</th>
              {FIGURE_HEADS.map((head) => (
                <th key={head} className="px-4 py-3 text-right text-sm font-medium text-text-secondary">
                  {head}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr className="border-b border-border">
                <td colSpan={FIGURE_HEADS.length + 1} className="p-4 text-center text-sm text-text-muted">
                  {empty}
                </td>
              </tr>
            ) : (
              rows.map((row, index) => (
                <tr key={`${index}-${row.key}`} className="border-b border-border transition-colors duration-150 hover:bg-bg-tertiary/50">
                  <td className="max-w-0 min-w-40 p-4">{keyCell(row)}</td>
                  <FigureCells figures={row} amount={amount} />
                </tr>
              ))
            )}
          </tbody>
          {totals && rows.length > 0 && (
            <tfoot>
              <tr className="bg-bg-tertiary/50">
                <th scope="row" className="p-4 text-left font-semibold text-text-primary">
                  Total
                </th>
                <FigureCells figures={totals} amount={formatTotal} />
              </tr>
            </tfoot>
          )}
        </table>
      </div>
    </section>
  );
}

function MarketplaceKey({ row }: { row: ProfitRow }) {
  return (
    <div className="flex items-center gap-2">
      <span className="size-3 shrink-0 rounded-full" style={{ backgroundColor: marketplaceColor(row.key) }} aria-hidden="true" />
      <span className="font-medium text-text-primary">{marketplaceLabel(row.key) || row.key}</span>
    </div>
  );
}

function PalletKey({ row }: { row: ProfitRow }) {
  if (row.key === null) return <span className="text-text-muted">{NO_PALLET}</span>;
  return (
    <Link to={palletDetailsPath(row.key)} className="block truncate font-medium text-text-primary hover:text-pw-yellow">
      {row.key}
    </Link>
  );
}

function ItemKey({ row }: { row: ProfitRow }) {
  return (
    <>
      <span className="block truncate font-medium text-text-primary">{row.label || row.key}</span>
      <span className="text-xs text-text-muted">{row.key}</span>
    </>
  );
}

function Figure({ label, value, tone, large = false }: { label: string; value: string; tone?: string; large?: boolean }) {
  return (
    // A label that wraps leaves its value on the row's line with the others'.
    <div className="flex min-w-0 flex-col justify-between rounded-lg bg-bg-tertiary p-4">
      <dt className="text-sm text-text-muted">{label}</dt>
      <dd className={cn("mt-1 truncate font-bold", large ? "text-2xl" : "text-lg", tone ?? "text-text-primary")}>{value}</dd>
    </div>
  );
}

/** The period's profit beside its revenue, with what came between them. */
function ProfitSummary({ totals }: { totals: ProfitFigures }) {
  const headingId = useId();
  return (
    <SpotlightCard className="rounded-xl">
      <section className="rounded-xl border border-border bg-bg-card p-6" aria-labelledby={headingId}>
        <h2 id={headingId} className="flex items-center gap-2 font-semibold text-text-primary">
          <PiggyBank className="size-5 text-pw-yellow" aria-hidden="true" />
          Profit
        </h2>
        <p className="mt-1 mb-6 text-sm text-text-muted">What the period&apos;s sales earned after the cost of the items sold, fees and shipping</p>
        <dl className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <Figure label="Revenue" value={formatTotal(totals.revenue)} tone="text-pw-yellow" large />
          <Figure label="Profit" value={formatTotal(totals.profit)} tone={profitTone(totals.profit)} large />
        </dl>
        <dl className="mt-4 grid grid-cols-2 gap-4 md:grid-cols-5">
          <Figure label="Cost of goods" value={formatTotal(totals.costOfGoods)} />
          <Figure label="Fees" value={formatTotal(totals.fees)} />
          <Figure label="Shipping" value={formatTotal(totals.shippingCost)} />
          <Figure label="Return on cost" value={formatRatio(totals.roi)} />
          <Figure label="Items sold" value={formatCount(totals.itemsSold)} />
        </dl>
      </section>
    </SpotlightCard>
  );
}

export type ProfitSectionsProps = {
  profit: { data: ProfitByGrouping | null; loading: boolean; showingSamples: boolean };
  days: number;
  /** The screen's own notice already says that it shows samples. */
  noticeShown: boolean;
};

/** What the chosen period's sales earned: in all, by marketplace, pallet and month, and the best and worst items. */
export function ProfitSections({ profit, days, noticeShown }: ProfitSectionsProps) {
  if (profit.loading || profit.data === null) {
    return (
      <div className="mt-8 flex justify-center py-12" role="status" aria-label="Loading profit">
        <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
      </div>
    );
  }
  const { data } = profit;
  const { best, worst } = bestAndWorst(data.item.rows);
  const save = (table: string, rows: readonly ProfitRow[], by: ProfitGrouping, withTotals: boolean) => () =>
    downloadCsv(profitCsv(rows, by, withTotals ? data[by].totals : undefined), profitFileName(table, days, new Date()));
  const empty = "No sales in this period.";

  return (
    <div className="mt-8 flex flex-col gap-8">
      {profit.showingSamples && !noticeShown && <SampleDataNotice className="self-start" />}
      <ProfitSummary totals={data.marketplace.totals} />
      <ProfitTable
        title="Profit by Marketplace"
        icon={Store}
        keyHead="Marketplace"
        rows={data.marketplace.rows}
        keyCell={(row) => <MarketplaceKey row={row} />}
        amount={formatTotal}
        totals={data.marketplace.totals}
        empty={empty}
        onExport={save("profit-by-marketplace", data.marketplace.rows, "marketplace", true)}
      />
      <ProfitTable
        title="Profit by Pallet"
        icon={Boxes}
        keyHead="Pallet"
        rows={data.pallet.rows}
        keyCell={(row) => <PalletKey row={row} />}
        amount={formatTotal}
        totals={data.pallet.totals}
        empty={empty}
        onExport={save("profit-by-pallet", data.pallet.rows, "pallet", true)}
      />
      <ProfitTable
        title="Profit by Month"
        icon={CalendarRange}
        keyHead="Month"
        rows={data.month.rows}
        keyCell={(row) => <span className="font-medium text-text-primary">{formatMonth(row.key ?? "")}</span>}
        amount={formatTotal}
        totals={data.month.totals}
        empty={empty}
        onExport={save("profit-by-month", data.month.rows, "month", true)}
      />
      {/* Side by side only where each is wide enough to show every figure, profit included. */}
      <div className="grid grid-cols-1 gap-6 min-[1800px]:grid-cols-2">
        <ProfitTable
          title="Best Sellers"
          icon={Trophy}
          keyHead="Item"
          rows={best}
          keyCell={(row) => <ItemKey row={row} />}
          amount={formatPrice}
          empty={empty}
          onExport={save("best-sellers", best, "item", false)}
        />
        <ProfitTable
          title="Worst Sellers"
          icon={TrendingDown}
          keyHead="Item"
          rows={worst}
          keyCell={(row) => <ItemKey row={row} />}
          amount={formatPrice}
          empty={data.item.rows.length > 0 ? `Every item sold in this period is among the best ${SELLERS_SHOWN}.` : empty}
          onExport={save("worst-sellers", worst, "item", false)}
        />
      </div>
    </div>
  );
}
