import { useLayoutEffect, type RefObject } from "react";

/** Gap between the menu button and the pop-up. */
export const POPUP_GAP = 4;
/** Space kept between a pop-up that had to move and the window's edges. */
export const WINDOW_MARGIN = 8;

export type AnchorBox = { top: number; right: number; bottom: number; left: number };
export type Size = { width: number; height: number };

export type PopupPlacement = {
  left: number;
  top: number;
  /**
   * Where the pop-up sits against its anchor, and so the edge it grows from:
   * under it, over it, or (with no room for it either way) beside it, so
   * that it leaves the anchor's button free to close it.
   */
  side: "below" | "above" | "beside";
  /** Set only when the window is lower than the pop-up: it then scrolls within this height. */
  maxHeight: number | null;
};

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

/**
 * Where a pop-up of `popup`'s size goes for an anchor at `anchor` in a window
 * of `view`'s size (all in window coordinates). It hangs from the anchor,
 * right edges aligned and 4 px below, whenever it fits there; otherwise it
 * opens above; with no room either way it moves beside the anchor, as near
 * its place as the window allows. Whatever happens, every part of it stays
 * inside the window, clear of its edges.
 */
export function placePopup(anchor: AnchorBox, popup: Size, view: Size): PopupPlacement {
  const lowestTop = view.height - WINDOW_MARGIN - popup.height;
  const alignedLeft = clamp(anchor.right - popup.width, WINDOW_MARGIN, view.width - WINDOW_MARGIN - popup.width);
  // An anchor half scrolled past an edge still leaves its pop-up inside.
  const belowTop = anchor.bottom + POPUP_GAP;
  if (belowTop <= lowestTop) {
    return { left: alignedLeft, top: Math.max(belowTop, WINDOW_MARGIN), side: "below", maxHeight: null };
  }
  const aboveTop = anchor.top - POPUP_GAP - popup.height;
  if (aboveTop >= WINDOW_MARGIN) {
    return { left: alignedLeft, top: Math.min(aboveTop, lowestTop), side: "above", maxHeight: null };
  }

  const besideLeft = clamp(anchor.left - POPUP_GAP - popup.width, WINDOW_MARGIN, view.width - WINDOW_MARGIN - popup.width);
  const usableHeight = Math.max(0, view.height - 2 * WINDOW_MARGIN);
  if (popup.height > usableHeight) {
    return { left: besideLeft, top: WINDOW_MARGIN, side: "beside", maxHeight: usableHeight };
  }
  // Level with the anchor's side that has more room, pushed just far enough in.
  const roomBelow = view.height - belowTop;
  const roomAbove = anchor.top - POPUP_GAP;
  const top = clamp(roomBelow >= roomAbove ? belowTop : aboveTop, WINDOW_MARGIN, lowestTop);
  return { left: besideLeft, top, side: "beside", maxHeight: null };
}

/** The pop-up grows from the corner nearest its button. */
const GROWTH_ORIGIN: Record<PopupPlacement["side"], string> = {
  below: "100% 0%",
  above: "100% 100%",
  beside: "100% 50%",
};

function clippingAncestors(element: Element): Element[] {
  const found: Element[] = [];
  for (let node = element.parentElement; node && node !== document.body; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (style.overflowX !== "visible" || style.overflowY !== "visible") found.push(node);
  }
  return found;
}

function overlaps(a: DOMRect, b: DOMRect) {
  return a.bottom > b.top && a.top < b.bottom && a.right > b.left && a.left < b.right;
}

/** The pop-up's own height, even while a short window caps it. */
function naturalHeight(popup: HTMLElement) {
  return popup.scrollHeight + popup.offsetHeight - popup.clientHeight;
}

/**
 * Keeps a pop-up that lives at the end of the document (position: fixed) by
 * its anchor, placed by placePopup. Rendering the pop-up outside the card
 * keeps it above the card's lifted 3D layers and out of the table's clipping
 * box. It follows the anchor every frame while open (scrolling, the filter
 * panel opening, a tilt, a resize, entries that change), and hides while the
 * anchor is scrolled out of sight. The pop-up's measured size decides, so a
 * longer menu needs nothing here.
 */
export function useAnchoredPopup(open: boolean, anchorRef: RefObject<HTMLElement | null>, popupRef: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const anchor = anchorRef.current;
    if (!open || !anchor) return;
    const clips = clippingAncestors(anchor);
    let frame = 0;
    let written = "";
    const place = () => {
      const popup = popupRef.current;
      if (popup) {
        const rect = anchor.getBoundingClientRect();
        const root = document.documentElement;
        const placement = placePopup(
          rect,
          { width: popup.offsetWidth, height: naturalHeight(popup) },
          { width: root.clientWidth, height: root.clientHeight },
        );
        const inSight = clips.every((clip) => overlaps(rect, clip.getBoundingClientRect()));
        const key = `${placement.left} ${placement.top} ${placement.side} ${placement.maxHeight} ${inSight}`;
        if (key !== written) {
          written = key;
          popup.style.left = `${placement.left}px`;
          popup.style.top = `${placement.top}px`;
          popup.style.transformOrigin = GROWTH_ORIGIN[placement.side];
          popup.style.maxHeight = placement.maxHeight === null ? "" : `${placement.maxHeight}px`;
          popup.style.overflowY = placement.maxHeight === null ? "" : "auto";
          popup.style.visibility = inSight ? "" : "hidden";
          popup.dataset.side = placement.side;
        }
      }
      frame = requestAnimationFrame(place);
    };
    place();
    return () => cancelAnimationFrame(frame);
  }, [open, anchorRef, popupRef]);
}
