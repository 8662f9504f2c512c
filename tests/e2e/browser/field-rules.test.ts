import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "../support/fixtures";
import { startService, type RunningService } from "../support/service";
import { rowToListing, type ImportMember } from "../../../frontend/pages/listings/csv/listingCsv";

// The spreadsheet import's preview and the service must agree on every row
// of the shared field-rule table: each row goes through the preview, and
// then to the real service the way the import sends it (the listing the
// preview built, or the row as typed where the preview refused it). The
// service must refuse exactly the rows the preview refused.

type FieldRuleCase = { field: string; value: string; valid: boolean };
type FieldRuleTable = { base: Record<string, string>; cases: FieldRuleCase[] };
const table = JSON.parse(
  readFileSync(join(import.meta.dirname, "../../shared/listing-field-rules.json"), "utf8"),
) as FieldRuleTable;

const NUMBER_MEMBERS = new Set(["price", "originalPrice", "costOfGoods", "views", "watchers"]);

/** The row as typed, in the form the service reads: number-like text as a number, photo cells as lists. */
function asTyped(rule: FieldRuleCase): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  const wire = (field: string, text: string) => {
    if (NUMBER_MEMBERS.has(field) && text.trim() !== "" && Number.isFinite(Number(text))) return Number(text);
    if (field === "photoUrls") return text.split(/\s+/).filter(Boolean);
    return text;
  };
  for (const [field, text] of Object.entries(table.base)) body[field] = wire(field, text);
  if (rule.value !== "" || rule.field in table.base) body[rule.field] = wire(rule.field, rule.value);
  return body;
}

let service: RunningService;
test.beforeAll(async () => {
  service = await startService({ seed: "none" });
});
test.afterAll(async () => {
  await service.stop();
});

test("the import preview and the service refuse the same rows of the field rules", async ({ request }) => {
  const refusedByPreview = new Set<number>();
  const rows = table.cases.map((rule, index) => {
    const cells = { ...table.base, [rule.field]: rule.value };
    const headers = Object.keys(cells) as ImportMember[];
    const preview = rowToListing(
      headers.map((member) => cells[member]),
      headers,
    );
    if (preview.problems.length > 0) refusedByPreview.add(index);
    return preview.problems.length > 0 ? asTyped(rule) : preview.listing;
  });

  const answer = await request.post(`${service.origin}/api/listings/import`, {
    data: { listings: rows },
    headers: { Origin: service.origin },
  });
  expect(answer.status()).toBe(400);
  const refusedByService = new Set(((await answer.json()).rows as { row: number }[]).map(({ row }) => row));
  expect([...refusedByService].sort((a, b) => a - b)).toEqual([...refusedByPreview].sort((a, b) => a - b));
  // And both follow the table.
  const invalid = table.cases.flatMap((rule, index) => (rule.valid ? [] : [index]));
  expect([...refusedByPreview].sort((a, b) => a - b)).toEqual(invalid);

  // What the preview accepted imports as it stands.
  const accepted = rows.filter((_, index) => !refusedByPreview.has(index));
  const imported = await request.post(`${service.origin}/api/listings/import`, {
    data: { listings: accepted },
    headers: { Origin: service.origin },
  });
  expect(imported.status()).toBe(201);
  expect((await imported.json()).created).toBe(accepted.length);
});
