import { describe, expect, it } from "vitest";
import type { Listing } from "../../api/records";
import { countListings, createListingSearch } from "./listingSearch";
import { freshSampleListings } from "./sampleListings";

const samples = freshSampleListings(new Date("2026-02-09T14:03:11.512Z"));
const ids = (listings: readonly Listing[]) => listings.map((listing) => listing.id);

function listing(changes: Partial<Listing>): Listing {
  return { ...samples[0], ...changes };
}

describe("searching the listings held", () => {
  it.each([
    ["", ["1", "2", "3", "4"]],
    ["AIRPODS", ["1"]],
    ["pwid000000004", ["4"]],
    ["PWID00000000", ["1", "2", "3", "4"]],
    ["xyz", []],
    // Not trimmed: a leading space only matches text that has one there.
    [" Pro", ["1"]],
    [" apple", []],
    [" pwid", []],
    ["Watch 6", ["2"]],
  ])("%j keeps %j", (searchText, expected) => {
    expect(ids(createListingSearch(samples)(searchText))).toEqual(expected);
  });

  it("keeps the order held and returns the very list for an empty search", () => {
    const reversed = [...samples].reverse();
    const search = createListingSearch(reversed);
    expect(search("")).toBe(reversed);
    expect(ids(search("s"))).toEqual(["4", "3", "2", "1"]);
  });

  it("lower-cases both sides without a locale (dotted capital I, sharp s)", () => {
    const search = createListingSearch([
      listing({ id: "a", title: "İSTANBUL tea set" }),
      listing({ id: "b", title: "Straße sign", pwid: "PWIDÄ1" }),
    ]);
    expect(ids(search("i̇stanbul"))).toEqual(["a"]);
    expect(ids(search("STRASSE"))).toEqual([]);
    expect(ids(search("STRAßE"))).toEqual(["b"]);
    expect(ids(search("pwidä"))).toEqual(["b"]);
  });

  it("treats a record without title or pwid as empty text instead of failing", () => {
    const broken = { ...samples[0], id: "x", title: undefined, pwid: 42 } as unknown as Listing;
    const search = createListingSearch([broken, samples[1]]);
    expect(ids(search("galaxy"))).toEqual(["2"]);
    expect(ids(search(""))).toEqual(["x", "2"]);
  });
});

describe("the count tiles", () => {
  it("count the samples as 4 / 2 / 1 / 1 / 0", () => {
    expect(countListings(samples)).toEqual({ total: 4, active: 2, drafts: 1, sold: 1, ended: 0 });
  });

  it("count RELISTED and unknown statuses in the total only", () => {
    const listings = [
      listing({ status: "RELISTED" }),
      listing({ status: "ENDED" }),
      listing({ status: "ARCHIVED" as Listing["status"] }),
    ];
    expect(countListings(listings)).toEqual({ total: 3, active: 0, drafts: 0, sold: 0, ended: 1 });
  });
});

describe("searching while typing", () => {
  // Many listings whose titles differ in the letters a search goes through.
  const many = Array.from({ length: 300 }, (_, i) =>
    listing({ id: String(i), title: ["Sony WH", "Son of a gun", "Samsung", "SONY tv"][i % 4], pwid: `PWID${i}` }),
  );
  const plain = (text: string) =>
    many.filter((l) => l.title.toLowerCase().includes(text.toLowerCase()) || l.pwid.toLowerCase().includes(text.toLowerCase()));

  it.each([
    ["searched straight away", false],
    ["prepared once the list is shown", true],
  ])("gives the same answers whatever was typed before (%s)", (_, prepared) => {
    const search = createListingSearch(many);
    if (prepared) search.prepare();
    const typed = ["s", "so", "son", "sony", "son", "so", "s", "", "ony", "sony", "SONY T", "n", "PWID1", "pwid12", "wid1", "y"];
    for (const text of typed) expect(ids(search(text)), text).toEqual(ids(plain(text)));
  });

  it("keeps answering correctly once older answers are forgotten", () => {
    const search = createListingSearch(many);
    for (let i = 0; i < 100; i++) search(`PWID${i}`);
    expect(ids(search("PWID1"))).toEqual(ids(plain("PWID1")));
    expect(ids(search("son"))).toEqual(ids(plain("son")));
  });
});
