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
import { fieldProblem, PALLET_ID_MAX, TITLE_MAX, type FieldMember, type FieldProblem } from "./fieldRules";

/** What the listing dialog's controls hold: text as typed, codes as chosen. */
export type ListingFormValues = {
  title: string;
  marketplace: string;
  price: string;
  condition: string;
  pwid: string;
  /** The pallet the item came on, the seller's own code; optional. */
  internalPalletId: string;
  /** What the item cost the seller, in dollars; optional, and the same on the item's other listings. */
  costOfGoods?: string;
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
  internalPalletId?: string;
};

/** The dialog's controls, in the order their messages are reported. */
const LISTING_FORM_FIELDS = [
  "title",
  "marketplace",
  "condition",
  "price",
  "pwid",
  "internalPalletId",
  "costOfGoods",
  "description",
] as const satisfies readonly FieldMember[];
export type ListingFormField = (typeof LISTING_FORM_FIELDS)[number];
export type ListingFormErrors = Partial<Record<ListingFormField, string>>;

export function emptyListingForm(initial: ListingFormInitialValues = {}): ListingFormValues {
  return {
    title: initial.title ?? "",
    marketplace: initial.marketplace ?? MARKETPLACES[0],
    price: initial.price !== undefined && Number.isFinite(initial.price) ? String(initial.price) : "",
    condition: initial.condition ?? ITEM_CONDITIONS[0],
    pwid: initial.pwid ?? "",
    internalPalletId: initial.internalPalletId ?? "",
    costOfGoods: "",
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
    internalPalletId: listing.internalPalletId ?? "",
    costOfGoods: typeof listing.costOfGoods === "number" && Number.isFinite(listing.costOfGoods) ? String(listing.costOfGoods) : "",
    description: listing.description ?? "",
    format: listing.format,
  };
}

/** The form's words for each way a field breaks its rule. */
const MESSAGES: Record<ListingFormField, Partial<Record<FieldProblem, string>>> = {
  title: { missing: "Title is required", tooLong: `Title must be at most ${TITLE_MAX} characters` },
  marketplace: { missing: "Choose a marketplace", unknownCode: "Choose a marketplace" },
  price: {
    missing: "Price is required",
    negative: "Price must be greater than 0",
    zero: "Price must be greater than 0",
    notNumber: "Price must be a number",
    tooManyDecimals: "Price can have at most two decimals",
  },
  condition: { missing: "Choose a condition", unknownCode: "Choose a condition" },
  pwid: { missing: "PWID is required" },
  internalPalletId: { tooLong: `Pallet must be at most ${PALLET_ID_MAX} characters` },
  costOfGoods: {
    negative: "Cost must be 0 or more",
    notNumber: "Cost must be a number",
    tooManyDecimals: "Cost can have at most two decimals",
  },
  description: { tooLong: "Description must be at most 5,000 characters" },
};

function fieldError(field: ListingFormField, text: string): string | undefined {
  const problem = fieldProblem(field, text);
  if (problem === undefined) return undefined;
  // A problem the form has no words for must still keep the form from being sent.
  return MESSAGES[field][problem] ?? "This value is not allowed";
}

/**
 * The price check on its own, shared with the price-change dialog.
 * `unreadable` is set when the field holds something that is not a number at all
 * (a number field then reports its value as empty).
 */
export function priceError(text: string, unreadable = false): string | undefined {
  if (unreadable) return MESSAGES.price.notNumber;
  return fieldError("price", text);
}

export type UnreadableFields = {
  /** The price field holds something that is not a number at all. */
  priceUnreadable?: boolean;
  /** The same for the cost field. */
  costUnreadable?: boolean;
};

/** Every check before sending; an empty result means the form may be sent. */
export function validateListingForm(values: ListingFormValues, options: UnreadableFields = {}): ListingFormErrors {
  const errors: ListingFormErrors = {};
  for (const field of LISTING_FORM_FIELDS) {
    let error: string | undefined;
    if (field === "price") error = priceError(values.price, options.priceUnreadable);
    else if (field === "costOfGoods" && options.costUnreadable) error = MESSAGES.costOfGoods.notNumber;
    else error = fieldError(field, values[field] ?? "");
    if (error) errors[field] = error;
  }
  return errors;
}

/** The cost as typed: its amount, or none for an empty field. */
function typedCost(values: ListingFormValues): number | undefined {
  const text = (values.costOfGoods ?? "").trim();
  return text === "" ? undefined : Number(text);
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
  const pallet = values.internalPalletId.trim();
  if (pallet !== "") listing.internalPalletId = pallet;
  const cost = typedCost(values);
  if (cost !== undefined) listing.costOfGoods = cost;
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
  // An emptied pallet is sent as null, which removes the member.
  const pallet = values.internalPalletId.trim();
  if (pallet !== (listing.internalPalletId ?? "")) changes.internalPalletId = pallet === "" ? null : pallet;
  // An emptied cost is sent as null, which removes it (from the item's other listings too).
  const cost = typedCost(values);
  const stored = typeof listing.costOfGoods === "number" ? listing.costOfGoods : undefined;
  if (cost !== stored) changes.costOfGoods = cost ?? null;
  if (knownFormat(values.format) && values.format !== listing.format) changes.format = values.format;
  // An emptied description is sent as empty text, which clears it.
  const description = values.description.trim() === "" ? "" : values.description;
  if (description !== (listing.description ?? "")) changes.description = description;
  return changes;
}
