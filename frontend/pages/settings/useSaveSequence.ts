import { useCallback, useEffect, useRef, useState } from "react";

export const SAVED_MS = 2000;

export type SaveRequest = () => Promise<unknown>;

/**
 * The save button's states around a real save: "saving" while the request
 * runs, "saved" for two seconds once the service confirmed it, and the
 * failure's text when it did not. Every confirmed save schedules its own
 * reset and none is cancelled, so a second save confirmed while "saved"
 * shows is cut short by the first one's reset. Nothing changes once the
 * screen is gone.
 */
export function useSaveSequence() {
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [failure, setFailure] = useState<string>();
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const inFlight = useRef(false);
  const shown = useRef(false);

  useEffect(() => {
    shown.current = true;
    const pending = timers.current;
    return () => {
      shown.current = false;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  /** Runs `request`; `describe` turns its failure into the text the user is shown. */
  const save = useCallback(async (request: SaveRequest, describe: (error: unknown) => string) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setSaving(true);
    setFailure(undefined);
    try {
      await request();
      if (!shown.current) return;
      setSaved(true);
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setSaved(false);
      }, SAVED_MS);
      timers.current.add(timer);
    } catch (error) {
      if (!shown.current) return;
      setSaved(false);
      setFailure(describe(error));
    } finally {
      inFlight.current = false;
      if (shown.current) setSaving(false);
    }
  }, []);

  return { saving, saved, failure, save };
}
