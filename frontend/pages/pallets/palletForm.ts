import { COST_SPLITS, type CostSplit, type NewPallet, type Pallet, type PalletChanges } from "../../api/records";
import { moneyError, moneyText, moneyValue } from "../../costs/moneyField";
import { FIELD_RULES, PALLET_ID_MAX } from "../../listing/fieldRules";

/** What the pallet dialog's controls hold: text as typed, the split as chosen. */
export type PalletFormValues = {
  code: string;
  name: string;
  supplier: string;
  /** The purchase day as a date field holds it (year-month-day), or empty. */
  purchasedAt: string;
  totalCost: string;
  split: string;
};

export type PalletFormField = keyof PalletFormValues;
export type PalletFormErrors = Partial<Record<PalletFormField, string>>;

/** The dialog's controls, in the order their messages are reported. */
export const PALLET_FORM_FIELDS: readonly PalletFormField[] = ["code", "name", "supplier", "purchasedAt", "totalCost", "split"];

export function emptyPalletForm(code = ""): PalletFormValues {
  return { code, name: "", supplier: "", purchasedAt: "", totalCost: "", split: "EQUAL" };
}

export function palletFormFromPallet(pallet: Pallet): PalletFormValues {
  return {
    code: pallet.code,
    name: pallet.name ?? "",
    supplier: pallet.supplier ?? "",
    purchasedAt: pallet.purchasedAt ?? "",
    // An unrecorded pallet's cost of 0 is no cost the seller gave.
    totalCost: pallet.recorded ? moneyText(pallet.totalCost) : "",
    split: pallet.split,
  };
}

const DAY = /^\d{4}-\d{2}-\d{2}$/;

function isDay(text: string): boolean {
  if (!DAY.test(text)) return false;
  const [year, month, day] = text.split("-").map(Number);
  const time = new Date(Date.UTC(year, month - 1, day));
  return time.getUTCFullYear() === year && time.getUTCMonth() === month - 1 && time.getUTCDate() === day;
}

/**
 * Every check before sending; an empty result means the form may be sent.
 * The code follows a listing's pallet rule, since it is the code listings
 * name; `unreadable` names the number fields whose text is no number at all.
 */
export function validatePalletForm(values: PalletFormValues, unreadable: { totalCost?: boolean } = {}): PalletFormErrors {
  const errors: PalletFormErrors = {};
  const code = FIELD_RULES.internalPalletId.read(values.code);
  if (code.problem === "tooLong") errors.code = `Code must be at most ${PALLET_ID_MAX} characters`;
  else if (code.value === undefined) errors.code = "Code is required";
  if (values.purchasedAt !== "" && !isDay(values.purchasedAt)) errors.purchasedAt = "Purchase date must be a day such as 2026-12-10";
  const cost = moneyError(values.totalCost, "Total cost", { required: true, unreadable: unreadable.totalCost });
  if (cost) errors.totalCost = cost;
  if (!(COST_SPLITS as readonly string[]).includes(values.split)) errors.split = "Choose how the cost is split";
  return errors;
}

/** The body of a create request from a form that passed its checks. */
export function newPalletFromForm(values: PalletFormValues): NewPallet {
  const pallet: NewPallet = {
    code: values.code.trim(),
    totalCost: moneyValue(values.totalCost) ?? 0,
    split: values.split as CostSplit,
  };
  if (values.name.trim() !== "") pallet.name = values.name.trim();
  if (values.supplier.trim() !== "") pallet.supplier = values.supplier.trim();
  if (values.purchasedAt !== "") pallet.purchasedAt = values.purchasedAt;
  return pallet;
}

/** Only what the user changed, for a PATCH; an emptied member is sent as null, which removes it. */
export function changedPalletMembers(pallet: Pallet, values: PalletFormValues): PalletChanges {
  const changes: PalletChanges = {};
  const optional = (typed: string, stored: string | undefined) => {
    const value = typed.trim();
    return value === (stored ?? "") ? undefined : value === "" ? null : value;
  };
  const name = optional(values.name, pallet.name);
  if (name !== undefined) changes.name = name;
  const supplier = optional(values.supplier, pallet.supplier);
  if (supplier !== undefined) changes.supplier = supplier;
  const purchasedAt = optional(values.purchasedAt, pallet.purchasedAt);
  if (purchasedAt !== undefined) changes.purchasedAt = purchasedAt;
  const totalCost = moneyValue(values.totalCost);
  if (totalCost !== undefined && totalCost !== pallet.totalCost) changes.totalCost = totalCost;
  if (values.split !== pallet.split) changes.split = values.split as CostSplit;
  return changes;
}
