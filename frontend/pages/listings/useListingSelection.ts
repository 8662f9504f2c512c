import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Listing } from "../../api/records";
import {
  EMPTY_SELECTION,
  allVisibleSelected,
  keepVisible,
  selectOnly,
  toggleAllVisible,
  toggleRow,
  type Selection,
} from "./selection";

/** The ticked listings and the keyboard's focus row over the visible listings of the table. */
export function useListingSelection(visible: readonly Listing[]) {
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const latest = useRef(visible);
  latest.current = visible;

  // A search that hides a ticked row unticks it: a bulk action must never reach a row that is not on screen.
  useEffect(() => {
    setSelection((current) => keepVisible(current, visible));
    setFocusedId((current) => (current !== null && !visible.some((listing) => listing.id === current) ? null : current));
  }, [visible]);

  const toggle = useCallback((id: string, range: boolean) => {
    setSelection((current) => toggleRow(current, id, latest.current, range));
    setFocusedId(id);
  }, []);
  const toggleAll = useCallback(() => setSelection((current) => toggleAllVisible(current, latest.current)), []);
  const clear = useCallback(() => setSelection(EMPTY_SELECTION), []);
  const replace = useCallback((ids: Iterable<string>) => setSelection(selectOnly(ids)), []);

  const moveFocus = useCallback((step: 1 | -1) => {
    setFocusedId((current) => {
      const list = latest.current;
      if (list.length === 0) return null;
      const at = current === null ? -1 : list.findIndex((listing) => listing.id === current);
      if (at < 0) return step === 1 ? list[0].id : list[list.length - 1].id;
      return list[Math.min(list.length - 1, Math.max(0, at + step))].id;
    });
  }, []);

  const allSelected = useMemo(() => allVisibleSelected(selection, visible), [selection, visible]);

  return { selection, allSelected, focusedId, toggle, toggleAll, clear, replace, moveFocus };
}

export type ListingSelection = ReturnType<typeof useListingSelection>;
