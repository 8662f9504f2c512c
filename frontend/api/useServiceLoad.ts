import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

export type ServiceLoadOptions<T> = {
  /** Asks the service; the request reads the screen's current inputs through its closure. */
  request: () => Promise<T>;
  /** The screen's inputs that the answer depends on (filters, a period): a change starts a new load. */
  inputs?: readonly unknown[];
  /** The developer log's text for a failed load, such as "Failed to load stats:". */
  failureLog: string;
  /**
   * Receives the newest answer, or the samples after a failure, while the
   * screen is shown; the screen keeps the data in its own state.
   */
  onData: (data: T, fromSamples: boolean) => void;
} & (
  | {
      /** Fresh built-in sample data, shown with the notice when the load fails. */
      fallback: () => T;
    }
  | {
      /**
       * For a screen without samples: what it shows in their place, made from
       * the failure (the service's reason, say). It is handed over as samples are.
       */
      failed: (error: unknown) => T;
    }
);

export type ServiceLoad = {
  /** Set at first and while the newest load runs. */
  loading: boolean;
  /** The screen holds the samples (or what stands in for them): the newest load failed. */
  showingSamples: boolean;
  /** Starts a new load; an older one still running is then ignored. */
  reload: () => void;
};

const NO_INPUTS: readonly unknown[] = [];

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}

/**
 * The one way a screen loads from the service. Only the newest load may hand
 * over its answer, so a slow reply to an old filter or period never overwrites
 * a newer one; nothing is handed over or logged once the screen was left; a
 * failure is logged with the screen's text and replaced by its samples.
 */
export function useServiceLoad<T>(options: ServiceLoadOptions<T>): ServiceLoad {
  const inputs = options.inputs ?? NO_INPUTS;
  // Each run is a new object: the effect below starts one request per run.
  const [run, setRun] = useState(() => ({ inputs }));
  const [outcome, setOutcome] = useState({ loading: true, showingSamples: false });

  // New inputs start a load in this very render, so no frame shows the old
  // data as if it belonged to the new filter or period.
  if (!sameInputs(run.inputs, inputs)) {
    setRun({ inputs });
    setOutcome((current) => (current.loading ? current : { ...current, loading: true }));
  }

  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });

  const shown = useRef(false);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  useEffect(() => {
    let newest = true;
    const { request, failureLog } = latest.current;
    let answer: Promise<T>;
    try {
      answer = request();
    } catch (error) {
      answer = Promise.reject(error);
    }
    answer.then(
        (data) => {
          if (!newest || !shown.current) return;
          latest.current.onData(data, false);
          setOutcome({ loading: false, showingSamples: false });
        },
        (error: unknown) => {
          if (!shown.current) return;
          console.error(failureLog, error);
          if (!newest) return;
          const options = latest.current;
          options.onData("failed" in options ? options.failed(error) : options.fallback(), true);
          setOutcome({ loading: false, showingSamples: true });
        },
      );
    return () => {
      newest = false;
    };
  }, [run]);

  const reload = useCallback(() => {
    setRun((current) => ({ inputs: current.inputs }));
    setOutcome((current) => (current.loading ? current : { ...current, loading: true }));
  }, []);

  return { loading: outcome.loading, showingSamples: outcome.showingSamples, reload };
}
