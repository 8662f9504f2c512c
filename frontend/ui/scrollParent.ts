export type ScrollParent = Element | Window;

/** The nearest ancestor that scrolls vertically (the layout's main area), or the window. */
export function findScrollParent(element: Element | null): ScrollParent {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const overflowY = getComputedStyle(node).overflowY;
    if (overflowY === "auto" || overflowY === "scroll" || overflowY === "overlay") return node;
  }
  return window;
}
