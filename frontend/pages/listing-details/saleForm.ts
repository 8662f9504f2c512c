import type { Listing, SaleChanges } from "../../api/records";
import { localDay, noonOf } from "../../costs/costText";
import { moneyError, moneyText, moneyValue } from "../../costs/moneyField";

/** What the sale dialog's controls hold, as typed. */
export type SaleFormValues = {
  /** The local day it sold, as a date field holds it (year-month-day). */
  soldAt: string;
  soldTo: string;
  fees: string;
  shippingCost: string;
};

export type SaleFormField = keyof SaleFormValues;
export type SaleFormErrors = Partial<Record<SaleFormField, string>>;

export const SALE_FORM_FIELDS: readonly SaleFormField[] = ["soldAt", "soldTo", "fees", "shippingCost"];

const amountOf = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);
const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

export function saleFormFromListing(listing: Listing): SaleFormValues {
  return {
    soldAt: localDay(textOf(listing.soldAt)),
    soldTo: textOf(listing.soldTo),
    fees: moneyText(amountOf(listing.fees)),
    shippingCost: moneyText(amountOf(listing.shippingCost)),
  };
}

/** Every check before sending; `unreadable` names the number fields whose text is no number at all. */
export function validateSaleForm(
  listing: Listing,
  values: SaleFormValues,
  unreadable: Partial<Record<"fees" | "shippingCost", boolean>> = {},
): SaleFormErrors {
  const errors: SaleFormErrors = {};
  // A sale that has a day keeps one; the service has no use for a sale without it.
  if (values.soldAt === "" ? saleFormFromListing(listing).soldAt !== "" : noonOf(values.soldAt) === undefined) {
    errors.soldAt = "Choose the day it sold";
  }
  const fees = moneyError(values.fees, "Fees", { unreadable: unreadable.fees });
  if (fees) errors.fees = fees;
  const shipping = moneyError(values.shippingCost, "Shipping", { unreadable: unreadable.shippingCost });
  if (shipping) errors.shippingCost = shipping;
  return errors;
}

/**
 * Only what the user changed, for the PATCH; an emptied buyer, fee or
 * shipping cost is sent as null, which removes it. A day left as it was is
 * not sent, so the sale keeps its exact time.
 */
export function changedSaleMembers(listing: Listing, values: SaleFormValues): SaleChanges {
  const changes: SaleChanges = {};
  const before = saleFormFromListing(listing);
  if (values.soldAt !== before.soldAt) {
    const at = noonOf(values.soldAt);
    if (at) changes.soldAt = at;
  }
  const buyer = values.soldTo.trim();
  if (buyer !== before.soldTo.trim()) changes.soldTo = buyer === "" ? null : buyer;
  for (const member of ["fees", "shippingCost"] as const) {
    const typed = moneyValue(values[member]);
    if (typed !== amountOf(listing[member])) changes[member] = typed ?? null;
  }
  return changes;
}

/** What the seller kept of a sale: the price less fees, shipping and, when known, the item's cost. */
export function saleNet(listing: Listing, cost: number | undefined): number | undefined {
  const price = amountOf(listing.soldPrice);
  if (price === undefined) return undefined;
  return price - (amountOf(listing.fees) ?? 0) - (amountOf(listing.shippingCost) ?? 0) - (cost ?? 0);
}
