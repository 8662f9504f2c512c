// The cases of tests/shared/listing-field-rules.json, for the suites that
// check a way of typing in a listing against them. The service's suite reads
// the same file: a rule changed on one side alone fails on the other.

import { readFileSync } from "node:fs";
import { join } from "node:path";

export type FieldRuleCase = { field: string; value: string; valid: boolean; note?: string };
export type FieldRuleTable = { about: string; base: Record<string, string>; cases: FieldRuleCase[] };

export function readFieldRuleCases(): FieldRuleTable {
  return JSON.parse(readFileSync(join(import.meta.dirname, "../../tests/shared/listing-field-rules.json"), "utf8")) as FieldRuleTable;
}

/** A case as a test's name: its value cut short where it is long. */
export function fieldRuleCaseName({ field, value, valid, note }: FieldRuleCase): string {
  const shown = value.length > 24 ? `${JSON.stringify(value.slice(0, 24))}… (${value.length} units)` : JSON.stringify(value);
  return `${field} ${shown}${note ? ` (${note})` : ""} is ${valid ? "valid" : "invalid"}`;
}

/** The cases as [name, case] rows for it.each. */
export function namedFieldRuleCases(cases: readonly FieldRuleCase[]) {
  return cases.map((rule) => [fieldRuleCaseName(rule), rule] as const);
}
