/** The periods the seller can look back over, in the order of the selector. */
export const PERIODS = [
  { code: "7d", label: "7 Days" },
  { code: "30d", label: "30 Days" },
  { code: "90d", label: "90 Days" },
] as const;

export type PeriodCode = (typeof PERIODS)[number]["code"];

export const DEFAULT_PERIOD: PeriodCode = "30d";

/** Days asked of the service; anything unrecognised is the longest period. */
export function periodDays(period: string): number {
  if (period === "7d") return 7;
  if (period === "30d") return 30;
  return 90;
}
