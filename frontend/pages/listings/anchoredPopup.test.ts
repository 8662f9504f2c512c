import { describe, expect, it } from "vitest";
import { placePopup, type AnchorBox, type PopupPlacement, type Size } from "./anchoredPopup";

/** A 32 px menu button whose top-left corner is at (left, top). */
const button = (left: number, top: number): AnchorBox => ({ left, top, right: left + 32, bottom: top + 32 });
const WINDOW: Size = { width: 1280, height: 800 };
/** The menu of an active listing: four 40 px entries and the border. */
const MENU: Size = { width: 192, height: 162 };

describe("where the listing menu opens", () => {
  it.each<[string, AnchorBox, Size, Size, PopupPlacement]>([
    ["below its button, right edges aligned, where it fits", button(1200, 300), MENU, WINDOW,
      { left: 1040, top: 336, side: "below", maxHeight: null }],
    ["below while it ends exactly at the margin", button(1200, 594), MENU, WINDOW,
      { left: 1040, top: 630, side: "below", maxHeight: null }],
    ["above once one pixel more would cross the margin", button(1200, 595), MENU, WINDOW,
      { left: 1040, top: 429, side: "above", maxHeight: null }],
    ["above for the last row's card of a 1280 x 800 window", button(1200, 745), MENU, WINDOW,
      { left: 1040, top: 579, side: "above", maxHeight: null }],
    ["above by its measured height when the menu has more entries", button(1200, 745), { width: 192, height: 322 }, WINDOW,
      { left: 1040, top: 419, side: "above", maxHeight: null }],
    ["beside the button, pushed up from below, with room neither way", button(1200, 130), MENU, { width: 1280, height: 300 },
      { left: 1004, top: 130, side: "beside", maxHeight: null }],
    ["beside the button, pushed down from above, with room neither way", button(1200, 140), MENU, { width: 1280, height: 310 },
      { left: 1004, top: 8, side: "beside", maxHeight: null }],
    ["with its left edge kept off the window's left edge", button(40, 300), MENU, WINDOW,
      { left: 8, top: 336, side: "below", maxHeight: null }],
    ["with its right edge kept off the window's right edge", button(1260, 300), MENU, WINDOW,
      { left: 1080, top: 336, side: "below", maxHeight: null }],
    ["capped to a window lower than the menu, scrolling inside", button(1200, 40), MENU, { width: 1280, height: 120 },
      { left: 1004, top: 8, side: "beside", maxHeight: 104 }],
    ["inside the window while its button is half scrolled past the top", button(1200, -30), MENU, WINDOW,
      { left: 1040, top: 8, side: "below", maxHeight: null }],
    ["inside the window while its button is half scrolled past the bottom", button(1200, 797), MENU, WINDOW,
      { left: 1040, top: 630, side: "above", maxHeight: null }],
  ])("%s", (_, anchor, popup, view, expected) => {
    expect(placePopup(anchor, popup, view)).toEqual(expected);
  });

  it("never reaches past a window edge, wherever the button is and however long the menu", () => {
    for (const view of [WINDOW, { width: 900, height: 600 }, { width: 400, height: 150 }]) {
      for (const height of [82, 162, 322, 500]) {
        for (let top = -16; top <= view.height - 16; top += 7) {
          for (const left of [0, 300, view.width - 32]) {
            const anchor = button(left, top);
            const placed = placePopup(anchor, { width: 192, height }, view);
            const shown = placed.maxHeight ?? height;
            const where = JSON.stringify({ view, height, anchor, placed });
            expect(placed.top, where).toBeGreaterThanOrEqual(8);
            expect(placed.top + shown, where).toBeLessThanOrEqual(view.height - 8);
            expect(placed.left, where).toBeGreaterThanOrEqual(8);
            expect(placed.left + 192, where).toBeLessThanOrEqual(view.width - 8);
            // A menu beside a button with room on its left leaves the button free to close it.
            if (placed.side === "beside" && anchor.left >= 8 + 192 + 4) {
              expect(placed.left + 192, where).toBeLessThanOrEqual(anchor.left - 4);
            }
          }
        }
      }
    }
  });
});
