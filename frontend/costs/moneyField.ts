// Amounts typed into the cost, sale and fee forms. Each is money of 0 or
// more in whole cents, the rule a listing's cost follows (fieldRules.ts);
// the service checks every one of them the same way.

import { FIELD_RULES } from "../listing/fieldRules";

const MONEY = FIELD_RULES.costOfGoods;

/** What is wrong with a typed amount, in the form's words, or undefined when it may be sent. */
export function moneyError(typed: string, label: string, options: { required?: boolean; unreadable?: boolean } = {}): string | undefined {
  if (options.unreadable) return `${label} must be a number`;
  const reading = MONEY.read(typed);
  if (reading.problem === undefined) {
    return reading.value === undefined && options.required ? `${label} is required` : undefined;
  }
  if (reading.problem === "negative") return `${label} must be 0 or more`;
  if (reading.problem === "tooManyDecimals") return `${label} can have at most two decimals`;
  return `${label} must be a number`;
}

/** A typed amount that passed its check; none for an empty field. */
export function moneyValue(typed: string): number | undefined {
  return MONEY.read(typed).value;
}

/** An amount as a form field starts with it: its shortest decimal text, or empty for none. */
export function moneyText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

const PERCENT_TEXT = /^(?:\d+(?:\.\d{0,2})?|\.\d{1,2})$/;

/** A typed percentage from 0 to 100 with at most two decimals (13.25). */
export function percentError(typed: string, label: string, unreadable = false): string | undefined {
  const value = typed.trim();
  if (unreadable) return `${label} must be a number`;
  if (value === "") return `${label} is required`;
  if (value.startsWith("-")) return `${label} must be from 0 to 100`;
  if (!/^(?:\d+(?:\.\d*)?|\.\d+)$/.test(value)) return `${label} must be a number`;
  if (Number(value) > 100) return `${label} must be from 0 to 100`;
  if (!PERCENT_TEXT.test(value)) return `${label} can have at most two decimals`;
  return undefined;
}
