import Papa from "papaparse";
import {
  ITEM_CONDITIONS,
  LISTING_FORMATS,
  MARKETPLACES,
  conditionLabel,
  marketplaceLabel,
  type Listing,
} from "../../../api/records";
import { API_BASE_URL, type ImportListing } from "../../../api/client";
import { isStoredPhotoPath, photoAddress } from "../../../api/photoAddress";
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
import { nounFor } from "../../../ui/format";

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
 * so a new member cannot be left out of either; so are the two that name a
 * stored listing, so that an exported file imported again updates what it
 * came from instead of copying it.
 */
const COLUMNS: { [M in keyof Listing]-?: M extends ImportMember ? ImportColumn : ExportColumn } = {
  id: { cell: "plain", aliases: ["id"] },
  listingId: { cell: "text", aliases: ["listingid"] },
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
  soldAt: { cell: "plain" },
  fees: { cell: "money" },
  shippingCost: { cell: "money" },
  photoUrls: { cell: "plain", aliases: ["photourls", "photos", "images", "imageurls", "pictures"] },
  externalUrl: { cell: "plain", aliases: ["externalurl", "url", "link", "listingurl"] },
  externalId: { cell: "plain" },
  syncState: { cell: "plain" },
  syncError: { cell: "text" },
  categoryId: { cell: "plain" },
  itemSpecifics: { cell: "text" },
  createdAt: { cell: "plain" },
  updatedAt: { cell: "plain" },
};

export type ExportColumnName = keyof Listing;
export const EXPORT_COLUMNS = Object.keys(COLUMNS) as readonly ExportColumnName[];

/** The members that name a stored listing: a row that names one updates it, the service looking by id, else by listingId. */
export type ReferenceMember = "id" | "listingId";
const REFERENCE_MEMBERS: readonly ReferenceMember[] = ["id", "listingId"];
const isReference = (member: ImportMember): member is ReferenceMember => member === "id" || member === "listingId";

/** The members an import maps columns to: the two that name a stored listing, then those a new listing can be given, in the order the rules list them. */
export type ImportMember = ReferenceMember | FieldMember;
export const IMPORT_MEMBERS: readonly ImportMember[] = [...REFERENCE_MEMBERS, ...FIELD_MEMBERS];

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

/**
 * The service's base as a full address. A listing names a stored photo by its
 * path under this base, which means nothing in a spreadsheet on another
 * machine; the file gives the full address instead, and an import takes it back.
 */
function serviceBase(): URL | undefined {
  try {
    return new URL(API_BASE_URL.replace(/\/+$/, ""), globalThis.location?.href);
  } catch {
    // Read outside a page (a check run in Node) with a base relative to the
    // page: no address is this service's then.
    return undefined;
  }
}

/** A photo as the export writes it: a stored one as the service's full address for it, a web address as it is. */
export function exportedPhotoAddress(address: string): string {
  const base = serviceBase();
  return base && isStoredPhotoPath(address) ? new URL(photoAddress(address), base).href : address;
}

const PHOTO_SIZES = new Set(["thumb", "display", "original"]);

/**
 * A photo as an import reads it: this service's address of a stored photo (at
 * any of its sizes) as the photo's path, anything else as it was written.
 */
export function importedPhotoAddress(text: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return text;
  }
  const base = serviceBase();
  if (!base) return text;
  const under = base.pathname.replace(/\/+$/, "");
  if (url.origin !== base.origin || url.username !== "" || url.password !== "" || url.hash !== "") return text;
  if (!url.pathname.startsWith(`${under}/photos/`)) return text;
  const sizes = url.searchParams.getAll("size");
  const sizeAlone = [...url.searchParams.keys()].length === sizes.length && sizes.length <= 1 && sizes.every((size) => PHOTO_SIZES.has(size));
  const path = url.pathname.slice(under.length);
  return sizeAlone && isStoredPhotoPath(path) ? path : text;
}

function cell(listing: Listing, column: ExportColumnName): string {
  const value = listing[column];
  if (value === undefined || value === null) return "";
  const kind = COLUMNS[column].cell;
  if (kind === "money" && typeof value === "number") return value.toFixed(2);
  if (column === "photoUrls" && Array.isArray(value)) return value.map((address) => exportedPhotoAddress(String(address))).join(" ");
  if (Array.isArray(value)) return value.join(" ");
  // Item specifics are names with values: written as JSON, they read back exactly.
  const text = typeof value === "object" ? JSON.stringify(value) : String(value);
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
    case "id":
    case "listingId":
      return text;
    case "photoUrls":
      return text.split(/\s+/).map(importedPhotoAddress).join(" ");
    default:
      return COLUMNS[member].cell === "money" ? text.replace(/^\$/, "") : text;
  }
}


/** A member whose stored value a row replaces, each value as the preview shows it. */
export type MemberChange = { member: FieldMember; from: string; to: string };

export type ImportRow = {
  listing: ImportListing;
  problems: string[];
  /** The listing the screen holds that the row names, and what the row changes in it (nothing: the row writes nothing). */
  target?: { listing: Listing; changes: MemberChange[] };
};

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
    if (isReference(member)) {
      listing[member] = text;
      continue;
    }
    const reading = FIELD_RULES[member].read(asTyped(member, text));
    if (reading.problem) problems.push(problemText(member, reading.problem, text));
    else if (reading.value !== undefined) listing[member] = reading.value;
  }
  return { listing: listing as ImportListing, problems };
}

/** The listings a file's rows may name, by id and by listingId. */
export type HeldListings = { byId: ReadonlyMap<string, Listing>; byListingId: ReadonlyMap<string, Listing> };

export function holdListings(listings: readonly Listing[]): HeldListings {
  const byId = new Map<string, Listing>();
  const byListingId = new Map<string, Listing>();
  for (const listing of listings) {
    byId.set(listing.id, listing);
    if (listing.listingId) byListingId.set(listing.listingId, listing);
  }
  return { byId, byListingId };
}

/** The held listing a row names, looked for as the service looks: by id, else by listingId. */
function namedListing(listing: ImportListing, held: HeldListings): Listing | undefined {
  return (listing.id !== undefined ? held.byId.get(listing.id) : undefined) ??
    (listing.listingId !== undefined ? held.byListingId.get(listing.listingId) : undefined);
}

const sameValue = (a: unknown, b: unknown) =>
  Array.isArray(a) && Array.isArray(b) ? a.length === b.length && a.every((item, index) => item === b[index]) : a === b;

const SHOWN_TEXT_MAX = 40;

/** A member's value as the preview shows it: money as the export writes it, text quoted and cut short. */
function shownValue(member: FieldMember, value: unknown): string {
  if (value === undefined || value === null || value === "") return "(empty)";
  if (COLUMNS[member].cell === "money" && typeof value === "number") return value.toFixed(2);
  if (Array.isArray(value)) return value.join(" ");
  if (COLUMNS[member].cell !== "text") return String(value);
  const text = String(value);
  return `"${text.length > SHOWN_TEXT_MAX ? `${text.slice(0, SHOWN_TEXT_MAX - 1)}…` : text}"`;
}

/** The members a row gives that differ from the listing's; a member the row leaves out stays as stored. */
export function listingChanges(listing: ImportListing, stored: Listing): MemberChange[] {
  const changes: MemberChange[] = [];
  for (const member of FIELD_MEMBERS) {
    const value = listing[member];
    if (value === undefined || sameValue(value, stored[member])) continue;
    changes.push({ member, from: shownValue(member, stored[member]), to: shownValue(member, value) });
  }
  return changes;
}

/** A change as one line of the preview: "price 19.99 → 17.50". */
export function changeText(change: MemberChange): string {
  return `${change.member} ${change.from} → ${change.to}`;
}

/**
 * The row judged against the held listings: the listing it names and what it
 * changes there, if it names one. A new price for a sold listing would make
 * the service refuse the whole import, so the preview names the row first.
 */
export function judgeRow(row: ImportRow, held: HeldListings): ImportRow {
  const stored = namedListing(row.listing, held);
  if (!stored) return row;
  const changes = listingChanges(row.listing, stored);
  const soldRepriced = stored.status === "SOLD" && changes.some((change) => change.member === "price");
  return {
    ...row,
    problems: soldRepriced ? [...row.problems, "The price of a sold listing cannot change"] : row.problems,
    target: { listing: stored, changes },
  };
}

/** What an import of the rows will do: listings updated, listings created, rows that change nothing. */
export type ImportPlan = { updates: number; creates: number; unchanged: number };

const count = (n: number) => n.toLocaleString("en-US");

/** The preview's line for the plan: "2 listings will be updated and 1 created; 35 rows change nothing". */
export function importPlanText({ updates, creates, unchanged }: ImportPlan): string {
  let text: string;
  if (updates > 0 && creates > 0) text = `${count(updates)} ${nounFor(updates, "listing")} will be updated and ${count(creates)} created`;
  else if (updates > 0) text = `${count(updates)} ${nounFor(updates, "listing")} will be updated and none created`;
  else if (creates > 0) text = `${count(creates)} ${nounFor(creates, "listing")} will be created and none updated`;
  else text = "Nothing will be updated or created";
  return unchanged > 0 ? `${text}; ${count(unchanged)} ${unchanged === 1 ? "row changes" : "rows change"} nothing` : text;
}

/** The screen's notice once an import is stored; a file that only created keeps the words a plain import has always had. */
export function importNoticeText(created: number, updated: number): string {
  if (updated === 0 && created === 0) return "No listings changed";
  if (updated === 0) return `Imported ${count(created)} ${nounFor(created, "listing")} as drafts`;
  const done = `Updated ${count(updated)} ${nounFor(updated, "listing")}`;
  return created > 0 ? `${done} and created ${count(created)}` : done;
}

export type CheckedRows = { rows: ImportRow[]; problemRows: number; plan: ImportPlan };

/** How long one slice of the checks may hold the page before it gets a turn. */
const SLICE_MS = 8;
const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Every row as rowToListing sees it, judged against the listings the screen
 * holds, checked a slice at a time with the page given a turn between slices,
 * so that a 10,000-row file never holds the screen still. Null when `signal`
 * aborts first (the columns were mapped anew).
 */
export async function checkRows(
  rows: readonly (readonly string[])[],
  mapping: readonly (ImportMember | null)[],
  onProgress?: (rowsChecked: number) => void,
  signal?: AbortSignal,
  held: HeldListings = holdListings([]),
): Promise<CheckedRows | null> {
  const checked: ImportRow[] = [];
  let problemRows = 0;
  const plan: ImportPlan = { updates: 0, creates: 0, unchanged: 0 };
  while (checked.length < rows.length) {
    const until = performance.now() + SLICE_MS;
    do {
      const row = judgeRow(rowToListing(rows[checked.length], mapping), held);
      if (row.problems.length > 0) problemRows++;
      if (!row.target) plan.creates++;
      else if (row.target.changes.length > 0) plan.updates++;
      else plan.unchanged++;
      checked.push(row);
    } while (checked.length < rows.length && performance.now() < until);
    if (checked.length < rows.length) {
      onProgress?.(checked.length);
      await nextTurn();
    }
    if (signal?.aborted) return null;
  }
  return { rows: checked, problemRows, plan };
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
