import { useState } from "react";
import { statsApi } from "../../api/client";
import type { MarketplaceMetrics, RevenuePoint, SellThroughEntry } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { DEFAULT_PERIOD, periodDays, type PeriodCode } from "./period";
import { sampleMetrics, sampleRevenue, sampleSellThrough } from "./sampleAnalytics";

export type AnalyticsData = {
  metrics: MarketplaceMetrics[];
  revenueSeries: RevenuePoint[];
  sellThroughRates: SellThroughEntry[];
};

const NO_DATA: AnalyticsData = { metrics: [], revenueSeries: [], sellThroughRates: [] };

/** The Analytics screen's data: the three statistics lists for the chosen period. */
export function useAnalytics() {
  const [period, setPeriod] = useState<PeriodCode>(DEFAULT_PERIOD);
  const [data, setData] = useState<AnalyticsData>(NO_DATA);
  const days = periodDays(period);

  // Choosing the period already shown changes no input, so it does not reload.
  const { loading, showingSamples, reload } = useServiceLoad({
    inputs: [days],
    // All three or none: a partial answer would mix real figures with samples.
    request: async () => {
      const [metrics, revenueSeries, sellThroughRates] = await Promise.all([
        statsApi.getByMarketplace().then(asList),
        statsApi.getRevenue(days).then(asList),
        statsApi.getSellThrough().then(asList),
      ]);
      return { metrics, revenueSeries, sellThroughRates };
    },
    failureLog: "Failed to load analytics:",
    fallback: () => ({ metrics: sampleMetrics(), revenueSeries: sampleRevenue(days), sellThroughRates: sampleSellThrough() }),
    onData: setData,
  });

  return { ...data, period, loading, showingSample: showingSamples, selectPeriod: setPeriod, refresh: reload };
}

// An answer that is not a list cannot be drawn; it counts as a failed load
// rather than taking the screen down.
function asList<T>(answer: T[]): T[] {
  if (!Array.isArray(answer)) throw new TypeError("Expected a list from the listing service");
  return answer;
}
