import type { FeeRates } from "../../api/records";
import type { FeeRateEntry } from "../../costs/costRecords";
import { moneyError, moneyText, moneyValue, percentError } from "../../costs/moneyField";

/** One marketplace's fee as its two fields hold it. */
export type FeeRow = { marketplace: string; percent: string; fixed: string };
export type FeeRowErrors = { percent?: string; fixed?: string };

export function feeRowsFrom(entries: readonly FeeRateEntry[]): FeeRow[] {
  return entries.map(({ marketplace, rate }) => ({ marketplace, percent: String(rate.percent), fixed: moneyText(rate.fixed) }));
}

/** Each row's problems, by marketplace; an empty result means the rates may be saved. */
export function validateFeeRows(rows: readonly FeeRow[], unreadable: ReadonlySet<string> = new Set()): Record<string, FeeRowErrors> {
  const errors: Record<string, FeeRowErrors> = {};
  for (const row of rows) {
    const percent = percentError(row.percent, "Percent", unreadable.has(`${row.marketplace}-percent`));
    const fixed = moneyError(row.fixed, "Fixed amount", { required: true, unreadable: unreadable.has(`${row.marketplace}-fixed`) });
    if (percent || fixed) errors[row.marketplace] = { percent, fixed };
  }
  return errors;
}

/** The body of the save: every marketplace's rate, as the service stores them all at once. */
export function feeRatesFrom(rows: readonly FeeRow[]): FeeRates {
  const rates: Record<string, { percent: number; fixed: number }> = {};
  for (const row of rows) rates[row.marketplace] = { percent: Number(row.percent.trim()), fixed: moneyValue(row.fixed) ?? 0 };
  return rates as FeeRates;
}

/**
 * What a sale of `price` pays at a row's rate, in cents as the service works
 * it out; none while the row's fields do not hold a rate.
 */
export function exampleFee(row: FeeRow, price: number): number | undefined {
  if (percentError(row.percent, "") !== undefined || moneyError(row.fixed, "", { required: true }) !== undefined) return undefined;
  const fee = (price * Number(row.percent.trim())) / 100 + (moneyValue(row.fixed) ?? 0);
  return Math.round(fee * 100) / 100;
}
