/**
 * Which listings the seller has ticked. The order that ranges follow is the
 * order of the visible listings, which the screen hands in each time; ids that
 * leave the visible list leave the selection too, so a bulk action never
 * reaches a listing the seller can no longer see.
 */
export type Selection = {
  readonly ids: ReadonlySet<string>;
  /** The last row ticked or unticked without Shift: one end of a Shift range. */
  readonly anchor: string | null;
};

export const EMPTY_SELECTION: Selection = { ids: new Set(), anchor: null };

type Keyed = { readonly id: string };

/** Ticks or unticks one row; with `range`, every row from the anchor to it takes the clicked row's new state. */
export function toggleRow(selection: Selection, id: string, visible: readonly Keyed[], range = false): Selection {
  const select = !selection.ids.has(id);
  const ids = new Set(selection.ids);
  const to = visible.findIndex((listing) => listing.id === id);
  const from = range && selection.anchor !== null ? visible.findIndex((listing) => listing.id === selection.anchor) : -1;
  if (from < 0 || to < 0) {
    if (select) ids.add(id);
    else ids.delete(id);
    return { ids, anchor: id };
  }
  const [first, last] = from <= to ? [from, to] : [to, from];
  for (let index = first; index <= last; index++) {
    if (select) ids.add(visible[index].id);
    else ids.delete(visible[index].id);
  }
  // The anchor stays, so that a second Shift+click re-draws the range from the same end.
  return { ids, anchor: selection.anchor };
}

/** Whether every visible listing is ticked (false for an empty list). */
export function allVisibleSelected(selection: Selection, visible: readonly Keyed[]): boolean {
  if (visible.length === 0 || selection.ids.size < visible.length) return false;
  return visible.every((listing) => selection.ids.has(listing.id));
}

/** The header box: ticks every visible listing, or unticks them all when they all are. */
export function toggleAllVisible(selection: Selection, visible: readonly Keyed[]): Selection {
  if (allVisibleSelected(selection, visible)) return EMPTY_SELECTION;
  return { ids: new Set(visible.map((listing) => listing.id)), anchor: selection.anchor };
}

/** Keeps only the ticked listings that are still visible; the same object when none left. */
export function keepVisible(selection: Selection, visible: readonly Keyed[]): Selection {
  if (selection.ids.size === 0) return selection;
  const shown = new Set(visible.map((listing) => listing.id));
  let dropped = false;
  for (const id of selection.ids) {
    if (!shown.has(id)) {
      dropped = true;
      break;
    }
  }
  if (!dropped) return selection;
  const ids = new Set([...selection.ids].filter((id) => shown.has(id)));
  return { ids, anchor: selection.anchor !== null && shown.has(selection.anchor) ? selection.anchor : null };
}

/** Replaces the selection by exactly `ids` (what a bulk action left behind: the refused ones). */
export function selectOnly(ids: Iterable<string>): Selection {
  return { ids: new Set(ids), anchor: null };
}

/** The selected listings in visible order. */
export function selectedListings<T extends Keyed>(selection: Selection, visible: readonly T[]): T[] {
  if (selection.ids.size === 0) return [];
  return visible.filter((listing) => selection.ids.has(listing.id));
}
