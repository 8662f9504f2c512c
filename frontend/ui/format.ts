// Money, count and decimal texts shown across the screens.
//
// Two roundings, both half away from zero, as the figures have always been
// shown: a grouped total rounds the number's shortest decimal text (1.0005
// gives $1.001), while a plain price, count or decimal rounds the value the
// number really holds (15 x 79.81 x 0.7 holds 838.00499..., so $838.00).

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

/** `digits` decimals of the held value, half away from zero, without "-" on a value that rounds to 0. */
function fixed(value: number, digits: number): string {
  if (!Number.isFinite(value)) return (0).toFixed(digits);
  const text = Math.abs(value).toFixed(digits);
  return value < 0 && /[1-9]/.test(text) ? `-${text}` : text;
}

function dollars(text: string): string {
  return text.startsWith("-") ? `-$${text.slice(1)}` : `$${text}`;
}

/** A total: grouped US dollars with two to three decimals (8450 gives $8,450.00, 0.125 gives $0.125). */
export function formatTotal(value: number): string {
  return dollars(total(value));
}

/** A price or single amount: exactly two decimals, no grouping (249 gives $249.00). */
export function formatPrice(value: number): string {
  return dollars(fixed(value, 2));
}

/** A count: whole number in plain digits, no grouping (1560 gives 1560). */
export function formatCount(value: number): string {
  return fixed(value, 0);
}

/** A plain number with exactly `digits` decimals, no grouping (15.25 with 1 gives 15.3). */
export function formatDecimal(value: number, digits: number): string {
  return fixed(value, digits);
}

/** The noun for `count` of it: "1 day" but "0 days" and "2 days". */
export function nounFor(count: number, singular: string, plural = `${singular}s`): string {
  return count === 1 ? singular : plural;
}

/**
 * `text` ending as a sentence, for a message from elsewhere (such as the
 * service's reason) that the screen follows with a sentence of its own.
 */
export function asSentence(text: string): string {
  const trimmed = text.trim();
  return trimmed === "" || /[.!?]$/.test(trimmed) ? trimmed : `${trimmed}.`;
}
