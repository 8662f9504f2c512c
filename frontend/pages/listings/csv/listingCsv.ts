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

/** Every member of a listing, in the export's column order; the header row names them as they are. */
export const EXPORT_COLUMNS = [
  "id",
  "listingId",
  "pwid",
  "internalPalletId",
  "marketplace",
  "title",
  "description",
  "price",
  "originalPrice",
  "condition",
  "status",
  "format",
  "views",
  "watchers",
  "soldPrice",
  "soldTo",
  "photoUrls",
  "externalUrl",
  "createdAt",
  "updatedAt",
] as const satisfies readonly (keyof Listing)[];

/** The members a new listing can be given, which an import maps columns to. */
export const IMPORT_MEMBERS = [
  "title",
  "pwid",
  "marketplace",
  "condition",
  "price",
  "format",
  "originalPrice",
  "internalPalletId",
  "description",
  "views",
  "watchers",
  "photoUrls",
  "externalUrl",
] as const;
export type ImportMember = (typeof IMPORT_MEMBERS)[number];
export const REQUIRED_MEMBERS: readonly ImportMember[] = ["title", "pwid", "marketplace", "condition", "price"];

const MONEY: ReadonlySet<string> = new Set(["price", "originalPrice", "soldPrice"]);
const TEXT: ReadonlySet<string> = new Set(["pwid", "internalPalletId", "title", "description", "soldTo", "listingId"]);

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

function cell(listing: Listing, column: (typeof EXPORT_COLUMNS)[number]): string {
  const value = listing[column];
  if (value === undefined || value === null) return "";
  if (MONEY.has(column) && typeof value === "number") return value.toFixed(2);
  if (Array.isArray(value)) return value.join(" ");
  const text = String(value);
  return TEXT.has(column) ? guardFormula(text) : text;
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

// Header names as people write them, reduced to letters and digits.
const ALIASES: Record<ImportMember, readonly string[]> = {
  title: ["title", "name", "itemtitle", "itemname", "listingtitle", "product"],
  pwid: ["pwid", "sku", "itemid", "itemnumber"],
  marketplace: ["marketplace", "platform", "channel", "site", "market"],
  condition: ["condition", "itemcondition"],
  price: ["price", "listprice", "askingprice", "saleprice", "amount"],
  format: ["format", "listingformat", "type", "listingtype"],
  originalPrice: ["originalprice", "msrp", "retailprice", "compareatprice", "was"],
  internalPalletId: ["internalpalletid", "palletid", "pallet", "lot"],
  description: ["description", "desc", "details", "notes"],
  views: ["views", "viewcount"],
  watchers: ["watchers", "watchcount"],
  photoUrls: ["photourls", "photos", "images", "imageurls", "pictures"],
  externalUrl: ["externalurl", "url", "link", "listingurl"],
};

function reduced(header: string): string {
  return header.normalize("NFKD").toLowerCase().replace(/[^a-z0-9]/g, "");
}

/** The member each column most likely holds, or null; no member is given to two columns. */
export function guessColumns(headers: readonly string[]): (ImportMember | null)[] {
  const taken = new Set<ImportMember>();
  return headers.map((header) => {
    const name = reduced(header);
    const member = IMPORT_MEMBERS.find((candidate) => !taken.has(candidate) && ALIASES[candidate].includes(name)) ?? null;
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

const DECIMAL = /^\d+(\.\d{1,2})?$/;
const WHOLE = /^\d+$/;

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
    if (!given.get(member)) problems.push(`${member} is empty`);
  }
  const codes = codeTables();
  for (const [member, text] of given) {
    if (text === "") continue;
    switch (member) {
      case "marketplace": {
        const code = codes.marketplace.get(reduced(text));
        if (code) listing.marketplace = code;
        else problems.push(`Unknown marketplace "${text}"`);
        break;
      }
      case "condition": {
        const code = codes.condition.get(reduced(text));
        if (code) listing.condition = code;
        else problems.push(`Unknown condition "${text}"`);
        break;
      }
      case "format": {
        const code = codes.format.get(reduced(text));
        if (code) listing.format = code;
        else problems.push(`Unknown format "${text}"`);
        break;
      }
      case "price":
      case "originalPrice": {
        const plain = text.replace(/^\$/, "");
        if (DECIMAL.test(plain)) listing[member] = Number(plain);
        else problems.push(`${member} "${text}" is not an amount such as 19.99`);
        break;
      }
      case "views":
      case "watchers":
        if (WHOLE.test(text)) listing[member] = Number(text);
        else problems.push(`${member} "${text}" is not a whole number`);
        break;
      case "photoUrls":
        listing.photoUrls = text.split(/\s+/).filter(Boolean);
        break;
      default:
        listing[member] = text;
    }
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
