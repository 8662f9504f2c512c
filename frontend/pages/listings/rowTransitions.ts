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
  /** Listings that just joined the table: all of them when the table is first shown. */
  entering: ReadonlySet<string> | "all";
  leaving: readonly LeavingRow[];
};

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
  const before = idsOf(previous.listings);
  const now = idsOf(listings);
  const entering = new Set<string>();
  for (const listing of listings) if (!before.has(listing.id)) entering.add(listing.id);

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
  return { listings, entering, leaving };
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
  const [state, setState] = useState<RowTransitions>(() => ({ listings, entering: "all", leaving: [] }));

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
    settled.current !== listings && (current.entering === "all" || current.entering.has(id));

  const setDrawn = useCallback((rows: readonly Listing[]) => {
    drawn.current = rows;
  }, []);

  const forget = useCallback(
    (row: LeavingRow) => setState((value) => ({ ...value, leaving: value.leaving.filter((other) => other !== row) })),
    [],
  );

  return { entersOnMount, leaving: current.leaving, setDrawn, forget };
}
