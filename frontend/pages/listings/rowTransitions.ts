import { useCallback, useLayoutEffect, useRef, useState } from "react";
import type { Listing } from "../../api/records";

/** A row whose listing just left the table; it stays drawn while it fades out. */
export type LeavingRow = {
  listing: Listing;
  /** The id of the row it followed, or null when it was the first row drawn. */
  after: string | null;
};

export type RowTransitions = {
  listings: readonly Listing[];
  /** The ids of the listings shown before the last change; null when the table was just shown. */
  before: ReadonlySet<string> | null;
  leaving: readonly LeavingRow[];
};

/** Whether a listing just joined the table (every listing does when the table is first shown). */
export function isEntering(transitions: RowTransitions, id: string): boolean {
  return transitions.before === null || !transitions.before.has(id);
}

const idSets = new WeakMap<readonly Listing[], Set<string>>();

function idsOf(listings: readonly Listing[]): Set<string> {
  let ids = idSets.get(listings);
  if (!ids) {
    ids = new Set(listings.map((listing) => listing.id));
    idSets.set(listings, ids);
  }
  return ids;
}

/**
 * Works out which rows enter and which leave when the visible listings change.
 * Only rows that were drawn can leave visibly; the others were off screen.
 */
export function nextRowTransitions(
  previous: RowTransitions,
  listings: readonly Listing[],
  drawn: readonly Listing[],
): RowTransitions {
  // Who entered is asked only of the few rows drawn, so the ids shown before
  // are kept rather than compared with the whole new list.
  const before = idsOf(previous.listings);
  const now = idsOf(listings);

  // A leaving row is drawn after the row it followed; when that row leaves as
  // well there is nowhere left to draw it.
  const leaving = previous.leaving.filter(
    (row) => !now.has(row.listing.id) && (row.after === null || now.has(row.after)),
  );
  let after: string | null = null;
  for (const listing of drawn) {
    if (now.has(listing.id)) after = listing.id;
    else if (!leaving.some((row) => row.listing.id === listing.id)) leaving.push({ listing, after });
  }
  return { listings, before, leaving };
}

/**
 * Enter and exit motion for the rows of a windowed table. Rows that appear
 * because the user scrolled are not new to the table and appear at once; only
 * rows drawn in the first frames after a change of the visible listings enter
 * with their motion.
 */
export function useRowTransitions(listings: readonly Listing[]) {
  const drawn = useRef<readonly Listing[]>([]);
  const settled = useRef<readonly Listing[] | null>(null);
  const [state, setState] = useState<RowTransitions>(() => ({ listings, before: null, leaving: [] }));

  let current = state;
  if (state.listings !== listings) {
    current = nextRowTransitions(state, listings, drawn.current);
    setState(current);
  }

  useLayoutEffect(() => {
    // Two frames: long enough for the windowing to settle on the rows in view.
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => {
        settled.current = listings;
      });
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [listings]);

  const entersOnMount = (id: string) =>
    settled.current !== listings && isEntering(current, id);

  const setDrawn = useCallback((rows: readonly Listing[]) => {
    drawn.current = rows;
  }, []);

  const forget = useCallback(
    (row: LeavingRow) => setState((value) => ({ ...value, leaving: value.leaving.filter((other) => other !== row) })),
    [],
  );

  return { entersOnMount, leaving: current.leaving, setDrawn, forget };
}
