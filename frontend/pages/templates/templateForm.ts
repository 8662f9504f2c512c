import {
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  MARKETPLACES,
  type ItemCondition,
  type ListingFormat,
  type ListingTemplate,
  type ListingTemplateChanges,
  type Marketplace,
  type NewListingTemplate,
} from "../../api/records";
import { hasUnclosedBraces } from "./templateVariables";

/** What the template dialog's controls hold, as typed. An empty default is "no default". */
export type TemplateFormValues = {
  name: string;
  marketplace: Marketplace;
  titleTemplate: string;
  descriptionTemplate: string;
  defaultFormat: ListingFormat | "";
  defaultCondition: ItemCondition | "";
  shippingPrice: string;
  handlingTime: string;
};

export type TemplateFormField = keyof TemplateFormValues;
export type TemplateFormErrors = Partial<Record<TemplateFormField, string>>;

export const MAX_HANDLING_DAYS = 365;

/** A new template starts with the first entry of every drop-down and empty fields. */
export const EMPTY_TEMPLATE_FORM: TemplateFormValues = {
  name: "",
  marketplace: MARKETPLACES[0],
  titleTemplate: "",
  descriptionTemplate: "",
  defaultFormat: LISTING_FORMATS[0],
  defaultCondition: ITEM_CONDITIONS[0],
  shippingPrice: "",
  handlingTime: "",
};

export function templateFormValues(template: ListingTemplate): TemplateFormValues {
  return {
    name: template.name ?? "",
    marketplace: template.marketplace,
    titleTemplate: template.titleTemplate ?? "",
    descriptionTemplate: template.descriptionTemplate ?? "",
    defaultFormat: template.defaultFormat ?? "",
    defaultCondition: template.defaultCondition ?? "",
    shippingPrice: template.defaultShippingPrice == null ? "" : String(template.defaultShippingPrice),
    handlingTime: template.defaultHandlingTime == null ? "" : String(template.defaultHandlingTime),
  };
}

const PRICE = /^\d+(\.\d{1,2})?$/;
const WHOLE = /^\d+$/;
const UNCLOSED = "Close every {{ with }}";

/** The dialog's checks; each message belongs under its field. No message: the values can be sent. */
export function checkTemplateForm(values: TemplateFormValues): TemplateFormErrors {
  const errors: TemplateFormErrors = {};
  if (values.name.trim() === "") errors.name = "Enter a name for the template";
  if (values.titleTemplate.trim() === "") errors.titleTemplate = "Enter a title template";
  else if (hasUnclosedBraces(values.titleTemplate)) errors.titleTemplate = UNCLOSED;
  if (hasUnclosedBraces(values.descriptionTemplate)) errors.descriptionTemplate = UNCLOSED;
  const shipping = values.shippingPrice.trim();
  if (shipping !== "" && !PRICE.test(shipping)) errors.shippingPrice = "Enter an amount such as 4.99, 0 or more";
  const handling = values.handlingTime.trim();
  if (handling !== "" && !(WHOLE.test(handling) && Number(handling) <= MAX_HANDLING_DAYS))
    errors.handlingTime = `Enter a whole number of days from 0 to ${MAX_HANDLING_DAYS}`;
  return errors;
}

const optionalNumber = (text: string): number | undefined => (text.trim() === "" ? undefined : Number(text.trim()));

/** The body of a new template: what the form holds; blank optional fields are left out. */
export function newTemplateBody(values: TemplateFormValues, isActive = true): NewListingTemplate {
  return {
    name: values.name.trim(),
    marketplace: values.marketplace,
    titleTemplate: values.titleTemplate,
    descriptionTemplate: values.descriptionTemplate,
    defaultFormat: values.defaultFormat || undefined,
    defaultCondition: values.defaultCondition || undefined,
    defaultShippingPrice: optionalNumber(values.shippingPrice),
    defaultHandlingTime: optionalNumber(values.handlingTime),
    isActive,
  };
}

/**
 * Only the members the user changed. A default that was set and is now blank
 * is sent as null, which the service takes as "remove it".
 */
export function changedTemplateMembers(original: ListingTemplate, values: TemplateFormValues): ListingTemplateChanges {
  const wanted = newTemplateBody(values);
  const changes: Record<string, unknown> = {};
  const keys = [
    "name",
    "marketplace",
    "titleTemplate",
    "descriptionTemplate",
    "defaultFormat",
    "defaultCondition",
    "defaultShippingPrice",
    "defaultHandlingTime",
  ] as const;
  for (const key of keys) {
    const before = original[key] ?? undefined;
    const after = wanted[key];
    if (before === after) continue;
    changes[key] = after === undefined ? null : after;
  }
  return changes as ListingTemplateChanges;
}

/** The body that stores a copy of a template: every member the user set, under a new name. */
export function copyBody(template: ListingTemplate): NewListingTemplate {
  return {
    name: `${template.name} (Copy)`,
    marketplace: template.marketplace,
    titleTemplate: template.titleTemplate,
    descriptionTemplate: template.descriptionTemplate,
    defaultShippingPrice: template.defaultShippingPrice,
    defaultHandlingTime: template.defaultHandlingTime,
    defaultFormat: template.defaultFormat,
    defaultCondition: template.defaultCondition,
    bestOfferEnabled: template.bestOfferEnabled,
    isActive: template.isActive,
    categoryName: template.categoryName,
  };
}
