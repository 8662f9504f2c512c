import Papa from "papaparse";
import {
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  MARKETPLACES,
  conditionLabel,
  marketplaceLabel,
  type Listing,
  type NewListing,
} from "../../../api/records";
import {
  DESCRIPTION_MAX,
  FIELD_MEMBERS,
  FIELD_RULES,
  PALLET_ID_MAX,
  REQUIRED_MEMBERS,
  TITLE_MAX,
  isWebAddress,
  type FieldMember,
  type FieldProblem,
} from "../../../listing/fieldRules";

type ExportColumn = {
  /** Money is written as a plain decimal; free text is guarded against running as a formula. */
  cell: "money" | "text" | "plain";
};
type ImportColumn = ExportColumn & {
  /** Header names as people write them, reduced to letters and digits, that an import maps to the member. */
  aliases: readonly string[];
};

/**
 * Every member of a listing, in the export's column order; the header row
 * names them as they are. Every member that has a field rule is imported too,
 * so a new member cannot be left out of either.
 */
const COLUMNS: { [M in keyof Listing]-?: M extends FieldMember ? ImportColumn : ExportColumn } = {
  id: { cell: "plain" },
  listingId: { cell: "text" },
  pwid: { cell: "text", aliases: ["pwid", "sku", "itemid", "itemnumber"] },
  internalPalletId: { cell: "text", aliases: ["internalpalletid", "palletid", "pallet", "lot"] },
  marketplace: { cell: "plain", aliases: ["marketplace", "platform", "channel", "site", "market"] },
  title: { cell: "text", aliases: ["title", "name", "itemtitle", "itemname", "listingtitle", "product"] },
  description: { cell: "text", aliases: ["description", "desc", "details", "notes"] },
  price: { cell: "money", aliases: ["price", "listprice", "askingprice", "saleprice", "amount"] },
  originalPrice: { cell: "money", aliases: ["originalprice", "msrp", "retailprice", "compareatprice", "was"] },
  costOfGoods: { cell: "money", aliases: ["costofgoods", "cost", "cogs", "unitcost"] },
  condition: { cell: "plain", aliases: ["condition", "itemcondition"] },
  status: { cell: "plain" },
  format: { cell: "plain", aliases: ["format", "listingformat", "type", "listingtype"] },
  views: { cell: "plain", aliases: ["views", "viewcount"] },
  watchers: { cell: "plain", aliases: ["watchers", "watchcount"] },
  soldPrice: { cell: "money" },
  soldTo: { cell: "text" },
  photoUrls: { cell: "plain", aliases: ["photourls", "photos", "images", "imageurls", "pictures"] },
  externalUrl: { cell: "plain", aliases: ["externalurl", "url", "link", "listingurl"] },
  createdAt: { cell: "plain" },
  updatedAt: { cell: "plain" },
};

export type ExportColumnName = keyof Listing;
export const EXPORT_COLUMNS = Object.keys(COLUMNS) as readonly ExportColumnName[];

/** The members a new listing can be given, which an import maps columns to, in the order the rules list them. */
export type ImportMember = FieldMember;
export const IMPORT_MEMBERS: readonly ImportMember[] = FIELD_MEMBERS;

// A spreadsheet runs a cell that starts with one of these as a formula. The
// usual guard is a leading single quote; quotes already there get one more,
// so that taking one off on import always gives back the text as it was.
const FORMULA_START = /^'*[=+\-@\t\r]/;

export function guardFormula(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text;
}

export function unguardFormula(text: string): string {
  return text.startsWith("'") && FORMULA_START.test(text) ? text.slice(1) : text;
}

function cell(listing: Listing, column: ExportColumnName): string {
  const value = listing[column];
  if (value === undefined || value === null) return "";
  const kind = COLUMNS[column].cell;
  if (kind === "money" && typeof value === "number") return value.toFixed(2);
  if (Array.isArray(value)) return value.join(" ");
  const text = String(value);
  return kind === "text" ? guardFormula(text) : text;
}

/** The listings as CSV text: a header row of member names, money as plain decimals, times as the service sent them (ISO 8601). */
export function listingsToCsv(listings: readonly Listing[]): string {
  const rows = listings.map((listing) => EXPORT_COLUMNS.map((column) => cell(listing, column)));
  // CRLF and a byte-order mark: what spreadsheets expect to read non-ASCII text correctly.
  return "\uFEFF" + Papa.unparse({ fields: [...EXPORT_COLUMNS], data: rows }, { newline: "\r\n", quotes: false, escapeFormulae: false });
}

/** The export's file name for a day. */
export function exportFileName(now: Date): string {
  return `listings-${now.toISOString().slice(0, 10)}.csv`;
}

function reduced(header: string): string {
  return header.normalize("NFKD").toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The member each column most likely holds, or null; no member is given to two columns. */
export function guessColumns(headers: readonly string[]): (ImportMember | null)[] {
  const taken = new Set<ImportMember>();
  return headers.map((header) => {
    const name = reduced(header);
    const member = IMPORT_MEMBERS.find((candidate) => !taken.has(candidate) && COLUMNS[candidate].aliases.includes(name)) ?? null;
    if (member) taken.add(member);
    return member;
  });
}

/** Every way a code may be written (the code itself or its label), reduced, to the first code that reads so. */
function codeTable<Code extends string>(codes: readonly Code[], label: (code: Code) => string): ReadonlyMap<string, Code> {
  const table = new Map<string, Code>();
  for (const code of codes) {
    for (const name of [reduced(code), reduced(label(code))]) {
      if (!table.has(name)) table.set(name, code);
    }
  }
  return table;
}

// Made on first use: a file's every row looks its codes up here instead of
// reducing each code's name again.
let tables: { marketplace: ReadonlyMap<string, string>; condition: ReadonlyMap<string, string>; format: ReadonlyMap<string, string> } | null =
  null;
function codeTables() {
  tables ??= {
    marketplace: codeTable(MARKETPLACES, marketplaceLabel),
    condition: codeTable(ITEM_CONDITIONS, conditionLabel),
    format: codeTable(LISTING_FORMATS, (code) => code),
  };
  return tables;
}

const LIMITS: Partial<Record<ImportMember, number>> = {
  title: TITLE_MAX,
  description: DESCRIPTION_MAX,
  internalPalletId: PALLET_ID_MAX,
};

function problemText(member: ImportMember, problem: FieldProblem, text: string): string {
  switch (problem) {
    case "missing":
      return `${member} is empty`;
    case "tooLong":
      return `${member} is longer than ${(LIMITS[member] ?? 0).toLocaleString("en-US")} characters`;
    case "unknownCode":
      return `Unknown ${member} "${text}"`;
    case "notNumber":
    case "negative":
    case "tooManyDecimals":
      return `${member} "${text}" is not an amount such as 19.99`;
    case "zero":
      return `${member} "${text}" must be more than 0`;
    case "notWholeNumber":
      return `${member} "${text}" is not a whole number`;
    case "notWebAddress": {
      // Of a list of addresses, the one at fault.
      const address = text.split(/\s+/).find((part) => part !== "" && !isWebAddress(part)) ?? text;
      return `${member} "${address}" is not a web address (http:// or https://)`;
    }
  }
}

/** A cell as its member's rule reads it: a code's label as the code, money without its dollar sign. */
function asTyped(member: ImportMember, text: string): string {
  switch (member) {
    case "marketplace":
    case "condition":
    case "format":
      return codeTables()[member].get(reduced(text)) ?? text;
    default:
      return COLUMNS[member].cell === "money" ? text.replace(/^\$/, "") : text;
  }
}

export type ImportRow = { listing: NewListing; problems: string[] };

/** One row as the listing it would create, with what is wrong with it (nothing is sent while any row has problems). */
export function rowToListing(cells: readonly string[], mapping: readonly (ImportMember | null)[]): ImportRow {
  const listing: Record<string, unknown> = {};
  const problems: string[] = [];
  const given = new Map<ImportMember, string>();
  mapping.forEach((member, index) => {
    if (member) given.set(member, unguardFormula((cells[index] ?? "").trim()));
  });
  for (const member of REQUIRED_MEMBERS) {
    if (!given.get(member)) problems.push(problemText(member, "missing", ""));
  }
  for (const [member, text] of given) {
    if (text === "") continue;
    const reading = FIELD_RULES[member].read(asTyped(member, text));
    if (reading.problem) problems.push(problemText(member, reading.problem, text));
    else if (reading.value !== undefined) listing[member] = reading.value;
  }
  return { listing: listing as NewListing, problems };
}

export type CheckedRows = { rows: ImportRow[]; problemRows: number };

/** How long one slice of the checks may hold the page before it gets a turn. */
const SLICE_MS = 8;
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Every row as rowToListing sees it, checked a slice at a time with the page
 * given a turn between slices, so that a 10,000-row file never holds the
 * screen still. Null when `signal` aborts first (the columns were mapped anew).
 */
export async function checkRows(
  rows: readonly (readonly string[])[],
  mapping: readonly (ImportMember | null)[],
  onProgress?: (rowsChecked: number) => void,
  signal?: AbortSignal,
): Promise<CheckedRows | null> {
  const checked: ImportRow[] = [];
  let problemRows = 0;
  while (checked.length < rows.length) {
    const until = performance.now() + SLICE_MS;
    do {
      const row = rowToListing(rows[checked.length], mapping);
      if (row.problems.length > 0) problemRows++;
      checked.push(row);
    } while (checked.length < rows.length && performance.now() < until);
    if (checked.length < rows.length) {
      onProgress?.(checked.length);
      await nextTurn();
    }
    if (signal?.aborted) return null;
  }
  return { rows: checked, problemRows };
}

export type ParsedCsv = { headers: string[]; rows: string[][] };

/**
 * Reads a CSV file a piece at a time, giving the page a turn between pieces,
 * so that a 10,000-row file never holds the screen still. Empty lines are
 * skipped; the first row is the header.
 */
export function parseCsv(input: File | string, onProgress?: (rowsRead: number) => void): Promise<ParsedCsv> {
  return new Promise((resolve, reject) => {
    const all: string[][] = [];
    Papa.parse<string[]>(input as File, {
      skipEmptyLines: "greedy",
      // About 800 rows of a typical file: one piece parses well within a frame's budget.
      chunkSize: 64 * 1024,
      chunk: (results, parser) => {
        all.push(...results.data);
        onProgress?.(all.length);
        parser.pause();
        setTimeout(() => parser.resume(), 0);
      },
      complete: () => {
        const [header = [], ...rows] = all;
        resolve({ headers: header.map((name, index) => (index === 0 ? name.replace(/^\uFEFF/, "") : name)), rows });
      },
      error: (error: Error) => reject(error),
    });
  });
}
