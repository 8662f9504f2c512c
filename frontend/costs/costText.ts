// The words and figures of costs, sales and pallets as every screen shows them.

import { COST_SPLIT_LABELS, type CostSource, type CostSplit } from "../api/records";
import { formatDecimal } from "../ui/format";

/** A ratio (0.25) as a percentage with one decimal (25.0%); no ratio gives a dash. */
export function formatRatio(ratio: number | null | undefined): string {
  return typeof ratio === "number" && Number.isFinite(ratio) ? `${formatDecimal(ratio * 100, 1)}%` : "—";
}

/** The text colour of an amount earned: a gain, a loss, or nothing either way. */
export function profitTone(value: number): string {
  if (value > 0) return "text-success";
  if (value < 0) return "text-error";
  return "text-text-secondary";
}

export function splitLabel(split: CostSplit | string): string {
  return Object.hasOwn(COST_SPLIT_LABELS, split) ? COST_SPLIT_LABELS[split as CostSplit] : split;
}

export const COST_SOURCE_LABELS: Readonly<Record<CostSource, string>> = Object.freeze({ OWN: "own", SHARE: "share" });

// A day is a calendar day wherever the user is: it is formatted as the day
// it names, not as a moment that a time zone could move to the day before.
const DAY_FORMAT = new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeZone: "UTC" });
const DAY_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A day (year-month-day) as "Dec 2, 2026"; text that is no day is shown as it came. */
export function formatDay(day: string | undefined): string {
  if (!day) return "—";
  const match = DAY_TEXT.exec(day);
  if (!match) return day;
  const time = Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(time) ? day : DAY_FORMAT.format(time);
}

const MONTH_FORMAT = new Intl.DateTimeFormat("en-US", { month: "long", year: "numeric", timeZone: "UTC" });
const MONTH_TEXT = /^(\d{4})-(\d{2})$/;

/** A month ("2026-12") as "December 2026"; anything else as it came. */
export function formatMonth(month: string): string {
  const match = MONTH_TEXT.exec(month);
  if (!match) return month;
  return MONTH_FORMAT.format(Date.UTC(Number(match[1]), Number(match[2]) - 1, 1));
}

/** The local calendar day of a moment, year-month-day, as a date field holds it. */
export function localDay(iso: string | undefined): string {
  if (!iso) return "";
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return "";
  const pad = (value: number) => String(value).padStart(2, "0");
  return `${time.getFullYear()}-${pad(time.getMonth() + 1)}-${pad(time.getDate())}`;
}

/**
 * A day chosen in a date field as a moment to send: noon of that day where
 * the user is. The service counts a bare day from midnight UTC, which west
 * of Greenwich is the evening before; noon stays on the chosen day in every
 * zone the user could be in.
 */
export function noonOf(day: string): string | undefined {
  const match = DAY_TEXT.exec(day);
  if (!match) return undefined;
  const time = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), 12);
  return Number.isNaN(time.getTime()) ? undefined : time.toISOString();
}
