import { describe, expect, it } from "vitest";
import {
  EMPTY_SELECTION,
  allVisibleSelected,
  keepVisible,
  selectedListings,
  toggleAllVisible,
  toggleRow,
  type Selection,
} from "./selection";

const rows = (...ids: string[]) => ids.map((id) => ({ id }));
const ALL = rows("a", "b", "c", "d", "e");
const ids = (selection: Selection) => [...selection.ids].sort();

describe("ticking rows", () => {
  it("ticks and unticks one row, which becomes the anchor", () => {
    const one = toggleRow(EMPTY_SELECTION, "b", ALL);
    expect(ids(one)).toEqual(["b"]);
    expect(one.anchor).toBe("b");
    expect(ids(toggleRow(one, "b", ALL))).toEqual([]);
  });

  it.each([
    ["downwards", "b", "d", ["b", "c", "d"]],
    ["upwards", "d", "a", ["a", "b", "c", "d"]],
  ])("Shift+click ticks the range %s from the anchor", (_, anchor, to, expected) => {
    const start = toggleRow(EMPTY_SELECTION, anchor, ALL);
    expect(ids(toggleRow(start, to, ALL, true))).toEqual(expected);
  });

  it("Shift+click on a ticked row unticks the range, and a second range starts from the same anchor", () => {
    let selection = toggleAllVisible(EMPTY_SELECTION, ALL);
    selection = toggleRow(selection, "b", ALL); // unticks b, anchor b
    selection = toggleRow(selection, "d", ALL, true); // d is ticked: the range is unticked
    expect(ids(selection)).toEqual(["a", "e"]);
    selection = toggleRow(selection, "a", ALL, true); // a ticked: b..a unticked
    expect(ids(selection)).toEqual(["e"]);
  });

  it("Shift+click without an anchor, or with the anchor searched away, ticks only the row", () => {
    expect(ids(toggleRow(EMPTY_SELECTION, "c", ALL, true))).toEqual(["c"]);
    const anchored = toggleRow(EMPTY_SELECTION, "a", ALL);
    expect(ids(toggleRow(anchored, "d", rows("c", "d"), true))).toEqual(["a", "d"]);
  });
});

describe("the header box", () => {
  it("ticks every visible row only, and unticks them when all are ticked", () => {
    const visible = rows("b", "d");
    const all = toggleAllVisible(EMPTY_SELECTION, visible);
    expect(ids(all)).toEqual(["b", "d"]);
    expect(allVisibleSelected(all, visible)).toBe(true);
    expect(allVisibleSelected(all, ALL)).toBe(false);
    expect(ids(toggleAllVisible(all, visible))).toEqual([]);
  });

  it("is not ticked for an empty list", () => {
    expect(allVisibleSelected(EMPTY_SELECTION, [])).toBe(false);
  });
});

describe("a search that changes the visible rows", () => {
  const ticked = toggleRow(toggleRow(toggleRow(EMPTY_SELECTION, "a", ALL), "c", ALL), "e", ALL);

  it("keeps the selection when every ticked row stays (the same object, no re-render)", () => {
    expect(keepVisible(ticked, rows("a", "c", "e"))).toBe(ticked);
    expect(keepVisible(ticked, ALL)).toBe(ticked);
  });

  it("drops the ticked rows that leave, for good", () => {
    const narrowed = keepVisible(ticked, rows("a", "b"));
    expect(ids(narrowed)).toEqual(["a"]);
    expect(narrowed.anchor).toBeNull();
    // Clearing the search brings the rows back, not their ticks.
    expect(ids(keepVisible(narrowed, ALL))).toEqual(["a"]);
  });

  it("lists the selected rows in visible order", () => {
    expect(selectedListings(ticked, rows("e", "d", "a")).map((row) => row.id)).toEqual(["e", "a"]);
  });
});
