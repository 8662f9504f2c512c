import { useLayoutEffect, type RefObject } from "react";

/** Gap between the menu button's bottom edge and the pop-up's top edge. */
const GAP = 4;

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

/**
 * Keeps a pop-up that lives at the end of the document (position: fixed) under
 * its anchor: right edges aligned, 4 px below. Rendering the pop-up outside the
 * card keeps it above the card's lifted 3D layers and out of the table's
 * clipping box. It follows the anchor every frame while open (scrolling, the
 * filter panel opening, a tilt), and hides while the anchor is scrolled out of
 * sight.
 */
export function useAnchoredPopup(open: boolean, anchorRef: RefObject<HTMLElement | null>, popupRef: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const anchor = anchorRef.current;
    if (!open || !anchor) return;
    const clips = clippingAncestors(anchor);
    let frame = 0;
    const place = () => {
      const popup = popupRef.current;
      if (popup) {
        const rect = anchor.getBoundingClientRect();
        popup.style.left = `${rect.right - popup.offsetWidth}px`;
        popup.style.top = `${rect.bottom + GAP}px`;
        const inSight = clips.every((clip) => overlaps(rect, clip.getBoundingClientRect()));
        popup.style.visibility = inSight ? "" : "hidden";
      }
      frame = requestAnimationFrame(place);
    };
    place();
    return () => cancelAnimationFrame(frame);
  }, [open, anchorRef, popupRef]);
}
