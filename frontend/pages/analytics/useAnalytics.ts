import { useEffect, useReducer } from "react";
import { statsApi } from "../../api/client";
import { analyticsReducer, initialAnalyticsState } from "./analyticsState";
import { periodDays, type PeriodCode } from "./period";
import { sampleMetrics, sampleRevenue, sampleSellThrough } from "./sampleAnalytics";

/** The Analytics screen's data: the three statistics lists for the chosen period. */
export function useAnalytics() {
  const [state, dispatch] = useReducer(analyticsReducer, initialAnalyticsState);
  const { loadNumber, period } = state;

  useEffect(() => {
    let current = true;
    const days = periodDays(period);
    // All three or none: a partial answer would mix real figures with samples.
    Promise.all([
      statsApi.getByMarketplace().then(asList),
      statsApi.getRevenue(days).then(asList),
      statsApi.getSellThrough().then(asList),
    ]).then(
      ([metrics, revenueSeries, sellThroughRates]) => {
        if (current) dispatch({ type: "loaded", loadNumber, data: { metrics, revenueSeries, sellThroughRates } });
      },
      (error: unknown) => {
        console.error("Failed to load analytics:", error);
        if (!current) return;
        dispatch({
          type: "failed",
          loadNumber,
          sample: { metrics: sampleMetrics(), revenueSeries: sampleRevenue(days), sellThroughRates: sampleSellThrough() },
        });
      },
    );
    return () => {
      current = false;
    };
  }, [loadNumber, period]);

  return {
    ...state,
    selectPeriod: (next: PeriodCode) => dispatch({ type: "selectPeriod", period: next }),
    refresh: () => dispatch({ type: "refresh" }),
  };
}

// An answer that is not a list cannot be drawn; it counts as a failed load
// rather than taking the screen down.
function asList<T>(answer: T[]): T[] {
  if (!Array.isArray(answer)) throw new TypeError("Expected a list from the listing service");
  return answer;
}
