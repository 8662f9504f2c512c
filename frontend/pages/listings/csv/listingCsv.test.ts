import { describe, expect, it } from "vitest";
import type { Listing } from "../../../api/records";
import { namedFieldRuleCases, readFieldRuleCases } from "../../../listing/fieldRuleCases";
import {
  EXPORT_COLUMNS,
  changeText,
  exportedPhotoAddress,
  importedPhotoAddress,
  checkRows,
  guessColumns,
  holdListings,
  importNoticeText,
  importPlanText,
  judgeRow,
  guardFormula,
  listingsToCsv,
  parseCsv,
  rowToListing,
  unguardFormula,
  type ImportMember,
} from "./listingCsv";

const tricky: Listing = {
  id: "7",
  listingId: "LS-20261215-0007",
  pwid: "PWID7",
  internalPalletId: "@pallet",
  marketplace: "EBAY",
  title: 'Lamp, "brass", 1920s',
  description: "Line one\nLine two, with a comma\r\nand a CRLF; Grüße, 日本語, emoji 🙂",
  price: 1249,
  originalPrice: 1300.5,
  costOfGoods: 410,
  condition: "OPEN_BOX",
  status: "ACTIVE",
  format: "AUCTION",
  views: 12,
  photoUrls: ["https://img.example/a.jpg", "https://img.example/b.jpg"],
  createdAt: "2026-12-15T10:00:00.000Z",
  updatedAt: "2026-12-15T11:30:00.000Z",
};
const formulas: Listing = { ...tricky, id: "8", title: "=HYPERLINK(\"http://x\")", pwid: "+PWID8", description: "-50% off", internalPalletId: "'=already quoted" };

describe("export and import", () => {
  it("round-trips commas, quotes, line breaks, non-ASCII text and formula-like text", async () => {
    const text = listingsToCsv([tricky, formulas]);
    const { headers, rows } = await parseCsv(text);
    expect(headers).toEqual([...EXPORT_COLUMNS]);
    const mapping = guessColumns(headers);
    const back = rows.map((row) => rowToListing(row, mapping));
    expect(back.map((row) => row.problems)).toEqual([[], []]);
    for (const [index, original] of [tricky, formulas].entries()) {
      expect(back[index].listing).toEqual({
        id: original.id,
        listingId: original.listingId,
        title: original.title,
        pwid: original.pwid,
        marketplace: original.marketplace,
        condition: original.condition,
        price: original.price,
        format: original.format,
        originalPrice: original.originalPrice,
        costOfGoods: original.costOfGoods,
        internalPalletId: original.internalPalletId,
        description: original.description,
        views: original.views,
        photoUrls: original.photoUrls,
      });
    }
  });

  it("writes money as plain decimals and times as ISO 8601, and no cell starts a formula", async () => {
    const { rows } = await parseCsv(listingsToCsv([formulas]));
    const cell = (name: string) => rows[0][EXPORT_COLUMNS.indexOf(name as never)];
    expect([cell("price"), cell("originalPrice"), cell("costOfGoods"), cell("createdAt")]).toEqual([
      "1249.00",
      "1300.50",
      "410.00",
      "2026-12-15T10:00:00.000Z",
    ]);
    expect([cell("title"), cell("pwid"), cell("description"), cell("internalPalletId")]).toEqual([
      "'=HYPERLINK(\"http://x\")",
      "'+PWID8",
      "'-50% off",
      "''=already quoted",
    ]);
  });

  it.each([
    ["=1+1", "'=1+1"],
    ["@SUM(A1)", "'@SUM(A1)"],
    ["\t=x", "'\t=x"],
    ["'=x", "''=x"],
    ["'plain", "'plain"],
    ["a=b", "a=b"],
  ])("guards %j as %j and takes the guard off again", (text, guarded) => {
    expect(guardFormula(text)).toBe(guarded);
    expect(unguardFormula(guarded)).toBe(text);
  });

  it("parses 10,000 rows a piece at a time", async () => {
    const many = Array.from({ length: 10_000 }, (_, i) => ({ ...tricky, id: String(i), title: `Item ${i}` }));
    const seen: number[] = [];
    const { rows } = await parseCsv(listingsToCsv(many), (count) => seen.push(count));
    expect(rows).toHaveLength(10_000);
    expect(rows[9_999][EXPORT_COLUMNS.indexOf("title")]).toBe("Item 9999");
    expect(seen.length).toBeGreaterThan(1);
  });

  it("checks many rows in slices, each as rowToListing sees it, and stops when aborted", async () => {
    const mapping = guessColumns(["title", "pwid", "marketplace", "condition", "price"]);
    const rows = Array.from({ length: 40_000 }, (_, i) => [`Item ${i}`, `P${i}`, i % 4000 === 7 ? "Etsy" : "ebay", "Like New", "9.5"]);
    const seen: number[] = [];
    const checked = await checkRows(rows, mapping, (count) => seen.push(count));
    expect(checked?.rows).toHaveLength(40_000);
    expect(checked?.problemRows).toBe(10);
    expect(checked?.rows[7]).toEqual(rowToListing(rows[7], mapping));
    expect(checked?.rows[39_999].listing).toEqual({ title: "Item 39999", pwid: "P39999", marketplace: "EBAY", condition: "LIKE_NEW", price: 9.5 });
    expect(seen.length).toBeGreaterThan(1);

    const stop = new AbortController();
    const stopped = checkRows(rows, mapping, () => stop.abort(), stop.signal);
    expect(await stopped).toBeNull();
  });
});

describe("stored photos in a file", () => {
  const ID = "0123456789abcdef".repeat(4);
  const STORED = `/photos/${ID}`;
  // Outside the shell the service is the page's own origin, under /api.
  const SERVICE = `${location.origin}/api`;
  const withPhotos: Listing = { ...tricky, photoUrls: [STORED, "https://img.example/a.jpg"] };

  it("are written as the service's full address, beside web addresses as they are", async () => {
    const { headers, rows } = await parseCsv(listingsToCsv([withPhotos]));
    expect(rows[0][headers.indexOf("photoUrls")]).toBe(`${SERVICE}${STORED} https://img.example/a.jpg`);
  });

  it("come back as the stored photo's path, unchanged for the listing they came from", async () => {
    const { headers, rows } = await parseCsv(listingsToCsv([withPhotos]));
    const row = rowToListing(rows[0], guessColumns(headers));
    expect(row.problems).toEqual([]);
    expect(row.listing.photoUrls).toEqual(withPhotos.photoUrls);
    expect(judgeRow(row, holdListings([withPhotos])).target?.changes).toEqual([]);
  });

  it.each([
    ["a stored photo's path", STORED, `${SERVICE}${STORED}`],
    ["a web address", "https://img.example/a.jpg", "https://img.example/a.jpg"],
    ["a path that names no stored photo", "/photos/abc", "/photos/abc"],
  ])("export writes %s", (_case, address, written) => {
    expect(exportedPhotoAddress(address)).toBe(written);
  });

  describe("on import", () => {
    it.each([
      ["the service's address", `${SERVICE}${STORED}`],
      ["its thumbnail's address", `${SERVICE}${STORED}?size=thumb`],
      ["its original's address", `${SERVICE}${STORED}?size=original`],
      ["the host written in capitals", `${location.origin.toUpperCase()}/api${STORED}`],
      ["the stored path itself", STORED],
    ])("%s is the stored photo", (_case, text) => {
      expect(importedPhotoAddress(text)).toBe(STORED);
    });

    it.each([
      ["another host's address of the same path", `https://photos.example.net/api${STORED}`],
      ["another port of this host", `${location.protocol}//${location.hostname}:1/api${STORED}`],
      ["a path outside the service's base", `${location.origin}${STORED}`],
      ["an id that is not a stored photo's", `${SERVICE}/photos/abc`],
      ["a deeper path", `${SERVICE}${STORED}/more`],
      ["a size the service does not keep", `${SERVICE}${STORED}?size=huge`],
      ["another query", `${SERVICE}${STORED}?size=thumb&x=1`],
      ["a fragment", `${SERVICE}${STORED}#top`],
      ["credentials", `${location.protocol}//user:pass@${location.host}/api${STORED}`],
      ["a web address", "https://img.example/a.jpg"],
      ["no address at all", "lamp.jpg"],
    ])("%s stays as written", (_case, text) => {
      expect(importedPhotoAddress(text)).toBe(text);
    });

    it("reads a cell of several addresses one by one", () => {
      const mapping = guessColumns(["title", "pwid", "marketplace", "condition", "price", "Photos"]);
      const cells = ["Lamp", "P1", "EBAY", "NEW", "5", `https://img.example/a.jpg  ${SERVICE}${STORED}?size=thumb`];
      expect(rowToListing(cells, mapping)).toEqual({
        listing: { title: "Lamp", pwid: "P1", marketplace: "EBAY", condition: "NEW", price: 5, photoUrls: ["https://img.example/a.jpg", STORED] },
        problems: [],
      });
    });
  });
});

describe("guessColumns", () => {
  it.each([
    [["Title", "SKU", "Platform", "Condition", "Price ($)"], ["title", "pwid", "marketplace", "condition", "price"]],
    [["item_name", "PWID", "Market Place", "Item Condition", "List Price"], ["title", "pwid", "marketplace", "condition", "price"]],
    [["Photos", "URL", "MSRP", "Pallet ID", "Notes"], ["photoUrls", "externalUrl", "originalPrice", "internalPalletId", "description"]],
    [["id", "listingId", "status", "createdAt", "soldPrice", "soldTo", "updatedAt", "Colour"], ["id", "listingId", null, null, null, null, null, null]],
    [["ID", "Listing ID", "listing_id"], ["id", "listingId", null]],
    [["Title", "Name"], ["title", null]],
    [["Unit Cost", "COGS", "cost of goods"], ["costOfGoods", null, null]],
  ])("%j -> %j", (headers, expected) => {
    expect(guessColumns(headers)).toEqual(expected);
  });
});

describe("rowToListing", () => {
  const mapping = guessColumns(["title", "pwid", "marketplace", "condition", "price", "views"]);

  it("accepts codes or labels in any case, and a price with a dollar sign", () => {
    expect(rowToListing(["Lamp", "P1", "ebay", "Open Box", "$19.99", ""], mapping)).toEqual({
      listing: { title: "Lamp", pwid: "P1", marketplace: "EBAY", condition: "OPEN_BOX", price: 19.99 },
      problems: [],
    });
  });

  it.each([
    [["", "P1", "EBAY", "NEW", "5", ""], "title is empty"],
    [["Lamp", "P1", "Etsy", "NEW", "5", ""], 'Unknown marketplace "Etsy"'],
    [["Lamp", "P1", "EBAY", "Mint", "5", ""], 'Unknown condition "Mint"'],
    [["Lamp", "P1", "EBAY", "NEW", "5.999", ""], 'price "5.999" is not an amount such as 19.99'],
    [["Lamp", "P1", "EBAY", "NEW", "-5", ""], 'price "-5" is not an amount such as 19.99'],
    [["Lamp", "P1", "EBAY", "NEW", "5", "many"], 'views "many" is not a whole number'],
  ])("%j has the problem %j", (cells, problem) => {
    expect(rowToListing(cells, mapping).problems).toEqual([problem]);
  });
});

describe("rowToListing beyond the five required members", () => {
  const headers = ["title", "pwid", "marketplace", "condition", "price", "Pallet", "Notes", "URL", "Photos", "COGS"];
  const mapping = guessColumns(headers);
  const required: Record<string, string> = { title: "Lamp", pwid: "P1", marketplace: "EBAY", condition: "NEW", price: "5" };
  const row = (changes: Record<string, string>) => {
    const cells = { ...required, ...changes };
    return headers.map((header) => cells[header] ?? "");
  };

  it("reads the cost of goods as money, with or without a dollar sign", () => {
    expect(rowToListing(row({ COGS: "$3.50" }), mapping)).toEqual({
      listing: { title: "Lamp", pwid: "P1", marketplace: "EBAY", condition: "NEW", price: 5, costOfGoods: 3.5 },
      problems: [],
    });
  });

  it.each([
    [{ title: "x".repeat(81) }, "title is longer than 80 characters"],
    [{ price: "0" }, 'price "0" must be more than 0'],
    [{ price: "$0.00" }, 'price "$0.00" must be more than 0'],
    [{ COGS: "-1" }, 'costOfGoods "-1" is not an amount such as 19.99'],
    [{ Pallet: "p".repeat(65) }, "internalPalletId is longer than 64 characters"],
    [{ Notes: "d".repeat(5001) }, "description is longer than 5,000 characters"],
    [{ URL: "javascript:alert(1)" }, 'externalUrl "javascript:alert(1)" is not a web address (http:// or https://)'],
    [{ Photos: "https://img.example/a.jpg file:///etc/passwd" }, 'photoUrls "file:///etc/passwd" is not a web address (http:// or https://)'],
  ])("%j has the problem %j", (changes, problem) => {
    expect(rowToListing(row(changes), mapping).problems).toEqual([problem]);
  });
});

describe("the shared field rules in the import preview", () => {
  const table = readFieldRuleCases();
  const preview = (row: Record<string, string>) => {
    const members = Object.keys(row) as ImportMember[];
    return rowToListing(
      members.map((member) => row[member]),
      members,
    ).problems;
  };

  it("takes the base row as it is", () => {
    expect(preview(table.base)).toEqual([]);
  });

  // The base row with the case's member replaced, one column per member, named as the member.
  it.each(namedFieldRuleCases(table.cases))("%s", (_name, rule) => {
    const problems = preview({ ...table.base, [rule.field]: rule.value });
    if (rule.valid) expect(problems).toEqual([]);
    else expect(problems).toEqual([expect.stringContaining(rule.field)]);
  });
});

describe("a row that names a listing the screen holds", () => {
  const held = holdListings([tricky, { ...tricky, id: "9", listingId: "LS-20261215-0009", pwid: "PWID9", price: 19.99 }]);
  const headers = ["id", "listingId", "title", "pwid", "marketplace", "condition", "price", "description", "Photos"];
  const mapping = guessColumns(headers);
  const judged = (cells: Record<string, string>) => {
    const given: Record<string, string> = {
      title: tricky.title,
      pwid: tricky.pwid,
      marketplace: "EBAY",
      condition: "Open Box",
      price: "1249.00",
      ...cells,
    };
    const row = judgeRow(rowToListing(headers.map((header) => given[header] ?? ""), mapping), held);
    return row.target ? { id: row.target.listing.id, changes: row.target.changes.map(changeText) } : "create";
  };

  it("is sent with its id and listingId", () => {
    expect(rowToListing(["7", "LS-1", "Lamp", "P1", "EBAY", "NEW", "5", "", ""], mapping).listing).toEqual({
      id: "7",
      listingId: "LS-1",
      title: "Lamp",
      pwid: "P1",
      marketplace: "EBAY",
      condition: "NEW",
      price: 5,
    });
  });

  it.each([
    ["the same values, empty cells left as stored", { id: "7" }, { id: "7", changes: [] }],
    ["a new price", { id: "9", price: "17.50", pwid: "PWID9" }, { id: "9", changes: ["price 19.99 → 17.50"] }],
    ["an id naming no held listing, then its listingId", { id: "404", listingId: "LS-20261215-0009", pwid: "PWID9", price: "19.99" }, { id: "9", changes: [] }],
    ["the id before the listingId", { id: "7", listingId: "LS-20261215-0009" }, { id: "7", changes: [] }],
    [
      "text and lists that differ",
      { id: "7", title: "Brass lamp", description: "x".repeat(50), Photos: "https://img.example/a.jpg" },
      {
        id: "7",
        changes: [
          `title "Lamp, "brass", 1920s" → "Brass lamp"`,
          `description "${tricky.description!.slice(0, 39)}…" → "${"x".repeat(39)}…"`,
          "photoUrls https://img.example/a.jpg https://img.example/b.jpg → https://img.example/a.jpg",
        ],
      },
    ],
    ["an id and listingId naming nothing held", { id: "404", listingId: "LS-0" }, "create"],
    ["no id or listingId", {}, "create"],
  ])("%s", (_name, cells, expected) => {
    expect(judged(cells)).toEqual(expected);
  });

  it.each([
    ["a new price", "18", ["The price of a sold listing cannot change"]],
    ["its price as sold", "19.99", []],
  ])("naming a sold listing with %s has the problems %j", (_name, price, problems) => {
    const sold = holdListings([{ ...tricky, id: "9", status: "SOLD", price: 19.99, soldPrice: 19.99 }]);
    const cells = ["9", "", "Lamp", "P9", "EBAY", "NEW", price, "", ""];
    expect(judgeRow(rowToListing(cells, mapping), sold).problems).toEqual(problems);
  });

  it("counts the updates, creates and rows that change nothing as the checks go", async () => {
    const row = (id: string, listingId: string, pwid: string, price: string) => [id, listingId, tricky.title, pwid, "EBAY", "OPEN_BOX", price, "", ""];
    const rows = [row("7", "", "PWID7", "1249"), row("9", "", "PWID9", "18"), row("", "LS-20261215-0009", "PWID9", "19.99"), row("12", "", "P12", "8")];
    const checked = await checkRows(rows, mapping, undefined, undefined, held);
    expect(checked?.plan).toEqual({ updates: 1, creates: 1, unchanged: 2 });
  });
});

describe("what an import says it will do and has done", () => {
  it.each([
    [{ updates: 2, creates: 1, unchanged: 35 }, "2 listings will be updated and 1 created; 35 rows change nothing"],
    [{ updates: 1, creates: 0, unchanged: 1 }, "1 listing will be updated and none created; 1 row changes nothing"],
    [{ updates: 0, creates: 2, unchanged: 0 }, "2 listings will be created and none updated"],
    [{ updates: 0, creates: 0, unchanged: 1_200 }, "Nothing will be updated or created; 1,200 rows change nothing"],
  ])("the preview of %j says %j", (plan, text) => {
    expect(importPlanText(plan)).toBe(text);
  });

  it.each([
    [1, 2, "Updated 2 listings and created 1"],
    [0, 1, "Updated 1 listing"],
    [2, 1, "Updated 1 listing and created 2"],
    [3, 0, "Imported 3 listings as drafts"],
    [1, 0, "Imported 1 listing as drafts"],
    [0, 0, "No listings changed"],
  ])("created %d and updated %d: %j", (created, updated, text) => {
    expect(importNoticeText(created, updated)).toBe(text);
  });
});
