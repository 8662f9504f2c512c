/**
 * The prefilled answer of the sold-price question: the shortest decimal text
 * that reads back as the same number (249, not 249.00). A price that is not a
 * finite number leaves the field empty rather than showing "NaN".
 */
export function soldPriceDefault(price: unknown): string {
  return typeof price === "number" && Number.isFinite(price) ? String(price) : "";
}

export const SOLD_PRICE_REFUSED = "Enter the sold price as a number, 0 or more.";

export type SoldPriceAnswer =
  | { kind: "cancelled" }
  | { kind: "refused"; message: string }
  | { kind: "price"; value: number };

/**
 * Reads the answer of the sold-price prompt. Cancel and an empty answer end
 * the action. Otherwise the leading decimal number is taken and the rest
 * ignored ("200abc" sells for 200). An answer that gives no finite number, or
 * a negative one, is refused: recording a sale without a usable price would
 * corrupt the seller's revenue figures.
 */
export function readSoldPriceAnswer(answer: string | null): SoldPriceAnswer {
  if (answer === null || answer === "") return { kind: "cancelled" };
  // parseFloat is exactly "skip leading white space, take the longest decimal
  // prefix (sign, digits, one point, exponent, or Infinity), ignore the rest".
  const value = Number.parseFloat(answer);
  if (!Number.isFinite(value) || value < 0) return { kind: "refused", message: SOLD_PRICE_REFUSED };
  // -0 would be sent as 0 anyway; normalise it so the request shows what is meant.
  return { kind: "price", value: value === 0 ? 0 : value };
}
