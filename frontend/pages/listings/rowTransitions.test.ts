import { describe, expect, it } from "vitest";
import type { Listing } from "../../api/records";
import { isEntering, nextRowTransitions, type RowTransitions } from "./rowTransitions";
import { freshSampleListings } from "./sampleListings";

const [a, b, c, d] = freshSampleListings();
const start = (listings: Listing[]): RowTransitions => ({ listings, before: null, leaving: [] });
const enteringIds = (state: RowTransitions) => state.listings.filter((listing) => isEntering(state, listing.id)).map((listing) => listing.id);
const leavingIds = (state: RowTransitions) => state.leaving.map((row) => [row.listing.id, row.after]);

describe("rows entering and leaving the table", () => {
  it("lets drawn rows that left fade out after the row they followed", () => {
    const next = nextRowTransitions(start([a, b, c, d]), [a, c], [a, b, c, d]);
    expect(leavingIds(next)).toEqual([
      ["2", "1"],
      ["4", "3"],
    ]);
    expect(enteringIds(next)).toEqual([]);
  });

  it("lets only the listings that were not there before enter", () => {
    expect(enteringIds(start([a, b]))).toEqual(["1", "2"]);
    const next = nextRowTransitions(start([a]), [d, a, c], [a]);
    expect(enteringIds(next)).toEqual(["4", "3"]);
  });

  it("ignores rows that left while off screen", () => {
    expect(nextRowTransitions(start([a, b, c, d]), [a], [a, b]).leaving.map((row) => row.listing.id)).toEqual(["2"]);
  });

  it("puts rows that left from the top before the first row that stays", () => {
    expect(leavingIds(nextRowTransitions(start([a, b, c]), [c], [a, b, c]))).toEqual([
      ["1", null],
      ["2", null],
    ]);
  });

  it("drops a leaving row when its listing comes back or the row it followed leaves too", () => {
    const first = nextRowTransitions(start([a, b, c, d]), [a, c, d], [a, b, c, d]);
    expect(leavingIds(first)).toEqual([["2", "1"]]);
    expect(nextRowTransitions(first, [a, b, c, d], [a, c, d]).leaving).toEqual([]);
    expect(leavingIds(nextRowTransitions(first, [c, d], [a, c, d]))).toEqual([["1", null]]);
  });
});
