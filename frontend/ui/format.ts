// Money, count and decimal texts shown across the screens.
//
// Rounding works on the number's shortest decimal text (what String(n) prints),
// not on its binary value: 1.005 is stored as 1.00499999..., but a seller who
// typed 1.005 expects half away from zero to give 1.01.

function formatter(options: Intl.NumberFormatOptions): (value: number) => string {
  const format = new Intl.NumberFormat("en-US", {
    roundingMode: "halfExpand",
    // Keeps "-0.00" from showing for -0 or a tiny negative that rounds to zero.
    signDisplay: "negative",
    ...options,
  } as Intl.NumberFormatOptions);
  // Passing the decimal text makes Intl round that exact decimal.
  return (value) => format.format(String(Number.isFinite(value) ? value : 0) as unknown as number);
}

const total = formatter({ useGrouping: true, minimumFractionDigits: 2, maximumFractionDigits: 3 });
const price = formatter({ useGrouping: false, minimumFractionDigits: 2, maximumFractionDigits: 2 });
const whole = formatter({ useGrouping: false, maximumFractionDigits: 0 });
const fixedByDigits = new Map<number, (value: number) => string>();

function dollars(text: string): string {
  return text.startsWith("-") ? `-$${text.slice(1)}` : `$${text}`;
}

/** A total: grouped US dollars with two to three decimals (8450 gives $8,450.00, 0.125 gives $0.125). */
export function formatTotal(value: number): string {
  return dollars(total(value));
}

/** A price or single amount: exactly two decimals, no grouping (249 gives $249.00). */
export function formatPrice(value: number): string {
  return dollars(price(value));
}

/** A count: whole number in plain digits, no grouping (1560 gives 1560). */
export function formatCount(value: number): string {
  return whole(value);
}

/** A plain number with exactly `digits` decimals, no grouping (15.25 with 1 gives 15.3). */
export function formatDecimal(value: number, digits: number): string {
  let format = fixedByDigits.get(digits);
  if (!format) {
    format = formatter({ useGrouping: false, minimumFractionDigits: digits, maximumFractionDigits: digits });
    fixedByDigits.set(digits, format);
  }
  return format(value);
}
