import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { rowToListing, type ImportMember } from "../pages/listings/csv/listingCsv";
import { FIELD_MEMBERS, isWebAddress } from "./fieldRules";
import { validateListingForm, type ListingFormField, type ListingFormValues } from "./listingForm";

type RuleCase = { field: string; value: string; valid: boolean; note?: string };
type RuleTable = { about: string; base: Record<string, string>; cases: RuleCase[] };

// The service's suite reads the same file: a rule changed here alone fails there, and the other way round.
const table = JSON.parse(readFileSync(join(import.meta.dirname, "../../tests/shared/listing-field-rules.json"), "utf8")) as RuleTable;

const FORM_FIELDS: readonly ListingFormField[] = ["title", "pwid", "price", "description", "marketplace", "condition"];

function caseName({ field, value, valid, note }: RuleCase): string {
  const shown = value.length > 24 ? `${JSON.stringify(value.slice(0, 24))}… (${value.length} units)` : JSON.stringify(value);
  return `${field} ${shown}${note ? ` (${note})` : ""} is ${valid ? "valid" : "invalid"}`;
}

const named = (cases: readonly RuleCase[]) => cases.map((rule) => [caseName(rule), rule] as const);

/** The base row with the case's member replaced, one column per member, named as the member. */
function importRow({ field, value }: RuleCase) {
  const row = { ...table.base, [field]: value };
  const members = Object.keys(row) as ImportMember[];
  return rowToListing(
    members.map((member) => row[member]),
    members,
  );
}

function formValues({ field, value }: RuleCase): ListingFormValues {
  const { title = "", marketplace = "", price = "", condition = "", pwid = "", description = "" } = table.base;
  return { title, marketplace, price, condition, pwid, description, [field]: value };
}

describe("the shared field rules", () => {
  it("name only members a listing can be given, and a base that passes everywhere", () => {
    expect(table.cases.length).toBeGreaterThan(0);
    for (const { field } of table.cases) expect(FIELD_MEMBERS).toContain(field);
    expect(rowToListing(Object.values(table.base), Object.keys(table.base) as ImportMember[]).problems).toEqual([]);
    expect(validateListingForm(formValues({ field: "title", value: table.base.title, valid: true }))).toEqual({});
  });

  it.each(named(table.cases))("the import preview: %s", (_name, rule) => {
    const { problems } = importRow(rule);
    if (rule.valid) expect(problems).toEqual([]);
    else expect(problems).toEqual([expect.stringContaining(rule.field)]);
  });

  it.each(named(table.cases.filter((rule) => (FORM_FIELDS as readonly string[]).includes(rule.field))))(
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
