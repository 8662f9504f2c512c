import { useCallback, useEffect, useRef, useState } from "react";

/**
 * How long the controls stay deaf once an answer has arrived: longer than the
 * gap between the two clicks of a double click at a person's pace.
 */
export const SETTLE_MS = 400;

export type SettlingControl = {
  /** True from the moment work starts until its answer arrives: the controls show as inactive. */
  busy: boolean;
  /**
   * True for a moment after the answer: whatever now stands where the pressed
   * control was (the same control again, or another that appeared or moved
   * there) takes no click. Meant for `aria-disabled`, so the look stays.
   */
  settling: boolean;
  /** Runs `work` unless work of these controls is running or they are settling; says whether it ran. */
  start: (work: () => unknown) => boolean;
  /** Wraps a control's handler (one that opens a dialog, say) so that it is ignored while busy or settling. */
  guard: <Args extends unknown[]>(handler: (...args: Args) => void) => (...args: Args) => void;
};

/**
 * One action at a time for a group of controls, and no stray second click.
 * A double click on a control whose answer changes the controls (End turns
 * into Relist where it stood) would otherwise run two actions; the lock is a
 * ref, not state, so that two clicks handled before React draws again still
 * find it taken.
 */
export function useSettlingControl(settleMs = SETTLE_MS): SettlingControl {
  const [busy, setBusy] = useState(false);
  const [settling, setSettling] = useState(false);
  const taken = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const start = useCallback(
    (work: () => unknown) => {
      if (taken.current) return false;
      taken.current = true;
      setBusy(true);
      const settle = () => {
        setBusy(false);
        setSettling(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => {
          taken.current = false;
          setSettling(false);
        }, settleMs);
      };
      Promise.resolve()
        .then(work)
        .catch((error: unknown) => console.error("A control's action failed:", error))
        .finally(settle);
      return true;
    },
    [settleMs],
  );

  const guard = useCallback(
    <Args extends unknown[]>(handler: (...args: Args) => void) =>
      (...args: Args) => {
        if (!taken.current) handler(...args);
      },
    [],
  );

  return { busy, settling, start, guard };
}
