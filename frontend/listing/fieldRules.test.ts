import { describe, expect, it } from "vitest";
import { namedFieldRuleCases, readFieldRuleCases, type FieldRuleCase } from "./fieldRuleCases";
import { FIELD_MEMBERS, fieldProblem, isPhotoAddress, isWebAddress, PHOTOS_MAX } from "./fieldRules";
import { validateListingForm, type ListingFormField, type ListingFormValues } from "./listingForm";

const table = readFieldRuleCases();

const FORM_FIELDS: readonly ListingFormField[] = [
  "title",
  "pwid",
  "price",
  "description",
  "marketplace",
  "condition",
  "internalPalletId",
  "costOfGoods",
];

function formValues({ field, value }: Pick<FieldRuleCase, "field" | "value">): ListingFormValues {
  const { title = "", marketplace = "", price = "", condition = "", pwid = "", description = "", internalPalletId = "" } = table.base;
  return { title, marketplace, price, condition, pwid, internalPalletId, description, [field]: value };
}

describe("the shared field rules", () => {
  it("name only members a listing can be given, and a base the form takes", () => {
    expect(table.cases.length).toBeGreaterThan(0);
    for (const { field } of table.cases) expect(FIELD_MEMBERS).toContain(field);
    expect(validateListingForm(formValues({ field: "title", value: table.base.title }))).toEqual({});
  });

  it.each(namedFieldRuleCases(table.cases.filter((rule) => (FORM_FIELDS as readonly string[]).includes(rule.field))))(
    "the listing form: %s",
    (_name, rule) => {
      expect(Object.keys(validateListingForm(formValues(rule)))).toEqual(rule.valid ? [] : [rule.field]);
    },
  );
});

describe("web addresses, as the service takes them", () => {
  it.each([
    "https://www.ebay.com/itm/1234",
    "http://example.com",
    "HTTPS://EXAMPLE.COM/X",
    "hTtP://x",
    "https://img.example.com/ä.jpg",
    "https://example.com/a?b=c#d",
  ])("takes %j", (address) => {
    expect(isWebAddress(address)).toBe(true);
  });

  it.each([
    ["no scheme", "www.ebay.com/itm/1234"],
    ["another scheme", "ftp://example.com/x"],
    ["a script", "javascript:alert(1)"],
    ["a local file", "file:///etc/passwd"],
    ["nothing after the slashes", "https://"],
    ["a third slash", "https:///etc/passwd"],
    ["one slash", "https:/example.com"],
    ["a space inside", "https://example.com/a b"],
    ["a space before", " https://example.com"],
    ["a tab", "https://example.com/\tx"],
    ["a line break", "https://example.com/\nx"],
    ["a NUL", "https://example.com/\u0000"],
    ["a DEL", "https://example.com/\u007f"],
    ["an empty text", ""],
  ])("refuses %s", (_name, address) => {
    expect(isWebAddress(address)).toBe(false);
  });
});

describe("photo addresses", () => {
  const stored = `/photos/${"0123456789abcdef".repeat(4)}`;

  it.each([
    ["a web address", "https://img.example.com/a.jpg", true],
    ["a stored photo's path", stored, true],
    ["a stored photo with upper-case digits", stored.toUpperCase(), false],
    ["a stored photo's path cut short", stored.slice(0, -1), false],
    ["a stored photo's path with a size", `${stored}?size=thumb`, false],
    ["a path to something else", `/listings/${"0".repeat(64)}`, false],
    ["a path with a hostile tail", `${stored}/../../settings`, false],
    ["a local file", "file:///etc/passwd", false],
  ])("%s is %s", (_name, address, expected) => {
    expect(isPhotoAddress(address)).toBe(expected);
  });

  it.each([
    [PHOTOS_MAX, undefined],
    [PHOTOS_MAX + 1, "tooLong"],
  ])("%i photos: %s", (count, expected) => {
    expect(fieldProblem("photoUrls", Array.from({ length: count }, () => stored).join(" "))).toBe(expected);
  });
});
