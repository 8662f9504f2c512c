import { useCallback, useEffect, useState } from "react";
import { statsApi } from "../../api/client";
import type { OverviewStats } from "../../api/records";
import { sampleOverviewStats } from "./sampleStats";

type OverviewState = {
  loading: boolean;
  /** The service's answer, which may be JSON null; nothing before the first load. */
  stats: OverviewStats | null;
  /** True while the figures are the built-in samples because the last load failed. */
  showingSample: boolean;
};

/** The Dashboard's one record, loaded on entry and on every refresh. */
export function useOverview() {
  const [state, setState] = useState<OverviewState>({ loading: true, stats: null, showingSample: false });
  const [loadNumber, setLoadNumber] = useState(0);

  useEffect(() => {
    let current = true;
    statsApi.getOverview().then(
      (stats) => {
        if (current) setState({ loading: false, stats, showingSample: false });
      },
      (error: unknown) => {
        console.error("Failed to load stats:", error);
        if (current) setState({ loading: false, stats: sampleOverviewStats(), showingSample: true });
      },
    );
    return () => {
      current = false;
    };
  }, [loadNumber]);

  const refresh = useCallback(() => {
    setState((previous) => ({ ...previous, loading: true }));
    setLoadNumber((n) => n + 1);
  }, []);

  return { ...state, refresh };
}
