// What each member of a listing may hold, decided once for every way a
// listing is typed in here: the listing form, the spreadsheet import's
// preview. The service holds the same rules; tests/shared/listing-field-rules.json
// is the cases both sides are checked against. Each caller words a problem
// in its own voice.

import { isStoredPhotoPath } from "../api/photoAddress";
import { ITEM_CONDITIONS, LISTING_FORMATS, MARKETPLACES, type Listing } from "../api/records";

export const TITLE_MAX = 80;
export const DESCRIPTION_MAX = 5000;
export const PALLET_ID_MAX = 64;
/** Photos a listing may name; the first is its main photo. */
export const PHOTOS_MAX = 24;

/** Why a member's text breaks its rule. */
export type FieldProblem =
  /** A required member is empty or only white space. */
  | "missing"
  /** More characters than the member may hold (for a list: more entries). */
  | "tooLong"
  /** Not a decimal number at all. */
  | "notNumber"
  /** An amount below 0. */
  | "negative"
  /** 0 where only more than 0 will do (a price). */
  | "zero"
  /** An amount with more than two decimals. */
  | "tooManyDecimals"
  /** Not one of the codes this build knows. */
  | "unknownCode"
  /** Not a whole number 0 or more. */
  | "notWholeNumber"
  /** Not an http or https address (for photos: nor a stored photo's path; for a list: one of its addresses). */
  | "notWebAddress";

/** A member's text read by its rule: its value (none when an optional member is left empty) or what is wrong with it. */
export type FieldReading<T> = { value: T | undefined; problem?: undefined } | { value?: undefined; problem: FieldProblem };

export type FieldRule<T> = {
  /** Whether a new listing must have the member. */
  required: boolean;
  read: (text: string) => FieldReading<T>;
};

/** Characters as people count them: a letter outside the basic plane (an emoji) is one, not two UTF-16 units. */
const characterCount = (text: string): number => [...text].length;

const problem = (kind: FieldProblem) => ({ problem: kind });
const NONE = { value: undefined };

/** A decimal as typed: digits with an optional fraction ("24.", "24.5"), or a fraction alone (".5"). */
const DECIMAL_TEXT = /^(?:\d+(?:\.\d*)?|\.\d+)$/;
const AT_MOST_TWO_DECIMALS = /^(?:\d+(?:\.\d{0,2})?|\.\d{1,2})$/;
const WHOLE_TEXT = /^\d+$/;

/**
 * The service's rule for an address it stores behind a link or an image:
 * http:// or https:// in any case, something after the slashes that is not
 * another slash, and no space or control character anywhere. A "javascript:"
 * or "file:" address must never get that far.
 */
export function isWebAddress(text: string): boolean {
  // ASCII letters only, as the service compares them.
  const lower = text.slice(0, 8).replace(/[A-Z]/g, (letter) => letter.toLowerCase());
  const rest = lower.startsWith("https://") ? 8 : lower.startsWith("http://") ? 7 : -1;
  if (rest < 0 || text.length === rest || text[rest] === "/") return false;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit <= 0x20 || unit === 0x7f) return false;
  }
  return true;
}

function text(options: { required: boolean; trim: boolean; max?: number }): FieldRule<string> {
  return {
    required: options.required,
    read: (typed) => {
      const value = options.trim ? typed.trim() : typed;
      if (value.trim() === "") return options.required ? problem("missing") : NONE;
      if (options.max !== undefined && characterCount(value) > options.max) return problem("tooLong");
      return { value };
    },
  };
}

function amount(options: { required: boolean; moreThanZero: boolean }): FieldRule<number> {
  return {
    required: options.required,
    read: (typed) => {
      const value = typed.trim();
      if (value === "") return options.required ? problem("missing") : NONE;
      if (value.startsWith("-") && DECIMAL_TEXT.test(value.slice(1))) return problem("negative");
      if (!DECIMAL_TEXT.test(value)) return problem("notNumber");
      const number = Number(value);
      if (options.moreThanZero && number === 0) return problem("zero");
      if (!AT_MOST_TWO_DECIMALS.test(value)) return problem("tooManyDecimals");
      return { value: number };
    },
  };
}

function count(): FieldRule<number> {
  return {
    required: false,
    read: (typed) => {
      const value = typed.trim();
      if (value === "") return NONE;
      return WHOLE_TEXT.test(value) ? { value: Number(value) } : problem("notWholeNumber");
    },
  };
}

function code<Code extends string>(codes: readonly Code[], required: boolean): FieldRule<Code> {
  return {
    required,
    read: (typed) => {
      const value = typed.trim();
      if (value === "") return required ? problem("missing") : NONE;
      return (codes as readonly string[]).includes(value) ? { value: value as Code } : problem("unknownCode");
    },
  };
}

const webAddress: FieldRule<string> = {
  required: false,
  read: (typed) => {
    const value = typed.trim();
    if (value === "") return NONE;
    return isWebAddress(value) ? { value } : problem("notWebAddress");
  },
};

/** A photo a listing may name: an image on the web, or one the service keeps ("/photos/" and its 64 hex digits). */
export function isPhotoAddress(text: string): boolean {
  return isWebAddress(text) || isStoredPhotoPath(text);
}

/** Photo addresses apart by white space, as a form field or a spreadsheet cell holds a list. */
const photoAddresses: FieldRule<string[]> = {
  required: false,
  read: (typed) => {
    const addresses = typed.split(/\s+/).filter(Boolean);
    if (addresses.length === 0) return NONE;
    if (!addresses.every(isPhotoAddress)) return problem("notWebAddress");
    return addresses.length > PHOTOS_MAX ? problem("tooLong") : { value: addresses };
  },
};

type RulesOf<Members extends keyof Listing> = { [M in Members]: FieldRule<NonNullable<Listing[M]>> };

/**
 * Every member a caller may give a listing, with its rule, required members
 * first. A member the service sets itself (id, status, the sale, the times)
 * has none.
 */
export const FIELD_RULES = {
  title: text({ required: true, trim: true, max: TITLE_MAX }),
  pwid: text({ required: true, trim: true }),
  marketplace: code(MARKETPLACES, true),
  condition: code(ITEM_CONDITIONS, true),
  price: amount({ required: true, moreThanZero: true }),
  format: code(LISTING_FORMATS, false),
  originalPrice: amount({ required: false, moreThanZero: false }),
  costOfGoods: amount({ required: false, moreThanZero: false }),
  internalPalletId: text({ required: false, trim: true, max: PALLET_ID_MAX }),
  // Sent as typed, so it is counted as typed.
  description: text({ required: false, trim: false, max: DESCRIPTION_MAX }),
  views: count(),
  watchers: count(),
  photoUrls: photoAddresses,
  externalUrl: webAddress,
} satisfies Partial<RulesOf<keyof Listing>>;

export type FieldMember = keyof typeof FIELD_RULES;

export const FIELD_MEMBERS = Object.keys(FIELD_RULES) as FieldMember[];
export const REQUIRED_MEMBERS: readonly FieldMember[] = FIELD_MEMBERS.filter((member) => FIELD_RULES[member].required);

/** What is wrong with a member's text, or undefined when its rule holds. */
export function fieldProblem(member: FieldMember, typed: string): FieldProblem | undefined {
  return FIELD_RULES[member].read(typed).problem;
}
