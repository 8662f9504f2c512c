import {
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  MARKETPLACES,
  type ItemCondition,
  type Listing,
  type ListingChanges,
  type ListingFormat,
  type Marketplace,
  type NewListing,
} from "../api/records";

/** What the listing dialog's controls hold: text as typed, codes as chosen. */
export type ListingFormValues = {
  title: string;
  marketplace: string;
  price: string;
  condition: string;
  pwid: string;
  description: string;
  /** Not a control of the dialog: it comes from a template or the listing being edited. */
  format?: string;
};

/** What a caller may fill in before the dialog opens ("Use Template"). */
export type ListingFormInitialValues = {
  title?: string;
  marketplace?: Marketplace;
  condition?: ItemCondition;
  format?: ListingFormat;
  description?: string;
  price?: number;
  pwid?: string;
};

export type ListingFormField = "title" | "marketplace" | "price" | "condition" | "pwid" | "description";
export type ListingFormErrors = Partial<Record<ListingFormField, string>>;

export const TITLE_MAX = 80;
export const DESCRIPTION_MAX = 5000;

/** A price as typed: digits with at most two decimals, or a fraction alone (".5"). */
const PRICE_TEXT = /^(?:\d+(?:\.\d{0,2})?|\.\d{1,2})$/;
const DECIMAL_TEXT = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

const characters = (text: string) => [...text].length;

export function emptyListingForm(initial: ListingFormInitialValues = {}): ListingFormValues {
  return {
    title: initial.title ?? "",
    marketplace: initial.marketplace ?? MARKETPLACES[0],
    price: initial.price !== undefined && Number.isFinite(initial.price) ? String(initial.price) : "",
    condition: initial.condition ?? ITEM_CONDITIONS[0],
    pwid: initial.pwid ?? "",
    description: initial.description ?? "",
    format: initial.format,
  };
}

export function listingFormFromListing(listing: Listing): ListingFormValues {
  return {
    title: listing.title ?? "",
    marketplace: listing.marketplace ?? "",
    price: Number.isFinite(listing.price) ? String(listing.price) : "",
    condition: listing.condition ?? "",
    pwid: listing.pwid ?? "",
    description: listing.description ?? "",
    format: listing.format,
  };
}

/**
 * The price check on its own, shared with the price-change dialog.
 * `unreadable` is set when the field holds something that is not a number at all
 * (a number field then reports its value as empty).
 */
export function priceError(text: string, unreadable = false): string | undefined {
  const value = text.trim();
  if (unreadable) return "Price must be a number";
  if (value === "") return "Price is required";
  if (value.startsWith("-") && DECIMAL_TEXT.test(value.slice(1))) return "Price must be greater than 0";
  if (!DECIMAL_TEXT.test(value)) return "Price must be a number";
  if (Number(value) <= 0) return "Price must be greater than 0";
  if (!PRICE_TEXT.test(value)) return "Price can have at most two decimals";
  return undefined;
}

/** Every check before sending; an empty result means the form may be sent. */
export function validateListingForm(values: ListingFormValues, options: { priceUnreadable?: boolean } = {}): ListingFormErrors {
  const errors: ListingFormErrors = {};
  const title = values.title.trim();
  if (title === "") errors.title = "Title is required";
  else if (characters(title) > TITLE_MAX) errors.title = `Title must be at most ${TITLE_MAX} characters`;

  if (!(MARKETPLACES as readonly string[]).includes(values.marketplace)) errors.marketplace = "Choose a marketplace";
  if (!(ITEM_CONDITIONS as readonly string[]).includes(values.condition)) errors.condition = "Choose a condition";

  const price = priceError(values.price, options.priceUnreadable);
  if (price) errors.price = price;

  if (values.pwid.trim() === "") errors.pwid = "PWID is required";

  if (characters(values.description) > DESCRIPTION_MAX) {
    errors.description = "Description must be at most 5,000 characters";
  }
  return errors;
}

const knownFormat = (format: string | undefined): format is ListingFormat =>
  format !== undefined && (LISTING_FORMATS as readonly string[]).includes(format);

/** The body of a create request from a form that passed its checks. */
export function newListingFromForm(values: ListingFormValues): NewListing {
  const listing: NewListing = {
    title: values.title.trim(),
    marketplace: values.marketplace as Marketplace,
    price: Number(values.price.trim()),
    condition: values.condition as ItemCondition,
    pwid: values.pwid.trim(),
  };
  if (knownFormat(values.format)) listing.format = values.format;
  if (values.description.trim() !== "") listing.description = values.description;
  return listing;
}

/**
 * Only the members the user changed, for a PATCH: sending everything would
 * overwrite a change someone else made meanwhile to a member left alone here.
 */
export function changedMembers(listing: Listing, values: ListingFormValues): ListingChanges {
  const changes: ListingChanges = {};
  const title = values.title.trim();
  if (title !== listing.title) changes.title = title;
  if (values.marketplace !== listing.marketplace) changes.marketplace = values.marketplace as Marketplace;
  if (values.condition !== listing.condition) changes.condition = values.condition as ItemCondition;
  const price = Number(values.price.trim());
  if (price !== listing.price) changes.price = price;
  const pwid = values.pwid.trim();
  if (pwid !== listing.pwid) changes.pwid = pwid;
  if (knownFormat(values.format) && values.format !== listing.format) changes.format = values.format;
  // An emptied description is sent as empty text, which clears it.
  const description = values.description.trim() === "" ? "" : values.description;
  if (description !== (listing.description ?? "")) changes.description = description;
  return changes;
}
