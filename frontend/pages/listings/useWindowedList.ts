import { useLayoutEffect, useState, useSyncExternalStore, type RefObject } from "react";
import {
  elementScroll,
  observeElementOffset,
  observeElementRect,
  observeWindowOffset,
  observeWindowRect,
  useVirtualizer,
  windowScroll,
  type Virtualizer,
} from "@tanstack/react-virtual";
import { findScrollParent, type ScrollParent } from "../../ui/scrollParent";

function isWindow(parent: ScrollParent): parent is Window {
  return typeof window !== "undefined" && parent === window;
}

/** How far below the top of the scrolled content the list starts. */
function offsetWithin(anchor: Element, parent: ScrollParent): number {
  const top = anchor.getBoundingClientRect().top;
  if (isWindow(parent)) return top + window.scrollY;
  return top - parent.getBoundingClientRect().top - parent.clientTop + parent.scrollTop;
}

export type WindowedListOptions = {
  count: number;
  estimateSize: number;
  gap?: number;
  /** Items drawn beyond each end of the visible part. */
  overscan?: number;
  /** An element outside any horizontal scroller, from which the vertical scroller is found. */
  outerRef: RefObject<Element | null>;
  /** The element at whose top the first item starts. */
  anchorRef: RefObject<Element | null>;
};

/**
 * Renders only the items near the visible part of the screen's scroller. A
 * seller may hold thousands of listings; drawing a card for each would make
 * every keystroke in the search field rebuild thousands of 3D cards.
 */
export function useWindowedList({ count, estimateSize, gap = 0, overscan = 3, outerRef, anchorRef }: WindowedListOptions) {
  const [scrollParent, setScrollParent] = useState<ScrollParent | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);

  useLayoutEffect(() => setScrollParent(findScrollParent(outerRef.current)), [outerRef]);

  // The list moves down when anything above it grows (the filter panel
  // opening, the header wrapping). Every box between the list and the
  // scroller grows with it, so watching them catches each such move.
  useLayoutEffect(() => {
    const anchor = anchorRef.current;
    if (!anchor || !scrollParent) return;
    // Every keystroke that changes the list's length resizes the boxes
    // watched here; most leave the list where it was.
    let margin: number | null = null;
    const measure = () => {
      const now = Math.round(offsetWithin(anchor, scrollParent));
      if (now === margin) return;
      margin = now;
      setScrollMargin(now);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    for (let node = anchor.parentElement; node && node !== scrollParent && node !== document.body; node = node.parentElement) {
      observer.observe(node);
    }
    window.addEventListener("resize", measure);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", measure);
    };
  }, [anchorRef, scrollParent]);

  const inWindow = scrollParent !== null && isWindow(scrollParent);
  const virtualizer = useVirtualizer<Element, Element>({
    count,
    estimateSize: () => estimateSize,
    gap,
    overscan,
    scrollMargin,
    getScrollElement: () => scrollParent as Element | null,
    observeElementRect: (inWindow ? observeWindowRect : observeElementRect) as typeof observeElementRect,
    observeElementOffset: (inWindow ? observeWindowOffset : observeElementOffset) as typeof observeElementOffset,
    scrollToFn: (inWindow ? windowScroll : elementScroll) as typeof elementScroll,
  });
  return { virtualizer, scrollMargin } as { virtualizer: Virtualizer<Element, Element>; scrollMargin: number };
}

const wide = "(min-width: 1024px)";
const medium = "(min-width: 768px)";

// The columns are read on every render of the grid, i.e. on every keystroke,
// and each matchMedia call builds a new query list: keep the two.
let widthQueries: { wide: MediaQueryList; medium: MediaQueryList } | null = null;

function queries() {
  if (typeof window.matchMedia !== "function") return null;
  widthQueries ??= { wide: window.matchMedia(wide), medium: window.matchMedia(medium) };
  return widthQueries;
}

function subscribeToWidth(onChange: () => void) {
  const lists = queries();
  if (!lists) {
    window.addEventListener("resize", onChange);
    return () => window.removeEventListener("resize", onChange);
  }
  lists.wide.addEventListener("change", onChange);
  lists.medium.addEventListener("change", onChange);
  return () => {
    lists.wide.removeEventListener("change", onChange);
    lists.medium.removeEventListener("change", onChange);
  };
}

function columnsNow(): number {
  const lists = queries();
  if (!lists) return window.innerWidth >= 1024 ? 3 : window.innerWidth >= 768 ? 2 : 1;
  return lists.wide.matches ? 3 : lists.medium.matches ? 2 : 1;
}

/** Cards per row of the grid: one below 768 px, two from 768 px, three from 1024 px. */
export function useCardColumns(): number {
  return useSyncExternalStore(subscribeToWidth, columnsNow, () => 1);
}
