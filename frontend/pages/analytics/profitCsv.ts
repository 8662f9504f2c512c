import Papa from "papaparse";
import { marketplaceLabel, type ProfitFigures, type ProfitGrouping, type ProfitRow, type ProfitStats } from "../../api/records";

// The profit tables as files a spreadsheet opens: a header row, one row a
// group as the screen shows it, and the period's totals last. Money is a
// plain decimal in cents and the return on cost a percentage, so the figures
// stay numbers there.

/** What stands in a table's key column for the sales of items in no pallet. */
export const NO_PALLET = "No pallet";

// A spreadsheet runs a cell that starts with one of these as a formula; a
// leading quote keeps a seller's own text (a title, a pallet code) as text.
const FORMULA_START = /^[=+\-@\t\r]/;
const guarded = (text: string) => (FORMULA_START.test(text) ? `'${text}` : text);

const FIGURE_HEADS = ["Items sold", "Revenue", "Cost of goods", "Fees", "Shipping", "Profit", "Return on cost (%)"];

const KEY_HEADS: Record<ProfitGrouping, string[]> = {
  marketplace: ["Marketplace"],
  pallet: ["Pallet"],
  month: ["Month"],
  item: ["PWID", "Title"],
};

function figureCells(figures: ProfitFigures): string[] {
  const money = (value: number) => value.toFixed(2);
  return [
    String(figures.itemsSold),
    money(figures.revenue),
    money(figures.costOfGoods),
    money(figures.fees),
    money(figures.shippingCost),
    money(figures.profit),
    figures.roi === null ? "" : (figures.roi * 100).toFixed(2),
  ];
}

function keyCells(row: ProfitRow, by: ProfitGrouping): string[] {
  if (by === "marketplace") return [marketplaceLabel(row.key) || (row.key ?? "")];
  if (by === "pallet") return [row.key === null ? NO_PALLET : guarded(row.key)];
  if (by === "item") return [guarded(row.key ?? ""), guarded(row.label ?? "")];
  return [row.key ?? ""];
}

/**
 * A table's rows as CSV text. `withTotals` adds the period's totals (the
 * best and worst sellers are a part of the items, so their files have none).
 */
export function profitCsv(rows: readonly ProfitRow[], by: ProfitGrouping, totals?: ProfitStats["totals"]): string {
  const data = rows.map((row) => [...keyCells(row, by), ...figureCells(row)]);
  if (totals) data.push([...KEY_HEADS[by].map((_, index) => (index === 0 ? "Total" : "")), ...figureCells(totals)]);
  // CRLF and a byte-order mark, as the listings' export writes them.
  return "\uFEFF" + Papa.unparse({ fields: [...KEY_HEADS[by], ...FIGURE_HEADS], data }, { newline: "\r\n", quotes: false, escapeFormulae: false });
}

/** A table's file name for the period and the day it was made. */
export function profitFileName(table: string, days: number, now: Date): string {
  return `${table}-${days}-days-${now.toISOString().slice(0, 10)}.csv`;
}
