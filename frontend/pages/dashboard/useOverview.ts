import { useState } from "react";
import { statsApi } from "../../api/client";
import type { OverviewStats } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { sampleOverviewStats } from "./sampleStats";

/** The Dashboard's one record, loaded on entry and on every refresh. */
export function useOverview() {
  // The service's answer may be JSON null; nothing before the first load.
  const [stats, setStats] = useState<OverviewStats | null>(null);
  const { loading, showingSamples, reload } = useServiceLoad({
    request: statsApi.getOverview,
    failureLog: "Failed to load stats:",
    fallback: sampleOverviewStats,
    onData: setStats,
  });
  return { loading, stats, showingSample: showingSamples, refresh: reload };
}
