import { useCallback, useEffect, useRef, useState } from "react";

export const SAVING_MS = 1000;
export const SAVED_MS = 2000;

/**
 * Acts out a save: "saving" for a second, then "saved" for two. Every save
 * schedules its own reset and none is cancelled, so a second save started
 * while "saved" shows is cut short by the first one's reset. Timers still
 * pending when the screen goes are dropped with it.
 */
export function useSaveSequence() {
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const inFlight = useRef(false);

  const later = useCallback((ms: number, step: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      step();
    }, ms);
    timers.current.add(timer);
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const save = useCallback(() => {
    if (inFlight.current) return;
    inFlight.current = true;
    setSaving(true);
    later(SAVING_MS, () => {
      inFlight.current = false;
      setSaving(false);
      setSaved(true);
      later(SAVED_MS, () => setSaved(false));
    });
  }, [later]);

  return { saving, saved, save };
}
