import { describe, expect, it } from "vitest";
import { analyticsReducer, initialAnalyticsState, type AnalyticsData, type AnalyticsState } from "./analyticsState";

const served: AnalyticsData = {
  metrics: [{ marketplace: "EBAY", activeListings: 1, totalSold: 2, totalRevenue: 3, averagePrice: 4, averageDaysToSell: 5, sellThroughRate: 6 }],
  revenueSeries: [{ date: "2026-02-09", revenue: 10 }],
  sellThroughRates: [{ marketplace: "EBAY", rate: 6 }],
};
const sample: AnalyticsData = { metrics: [], revenueSeries: [{ date: "2026-02-09", revenue: 123 }], sellThroughRates: [] };

const shown: AnalyticsState = { ...initialAnalyticsState, ...served, loading: false };

describe("analyticsReducer", () => {
  it("starts loading the 30-day period", () => {
    expect(initialAnalyticsState).toMatchObject({ loading: true, period: "30d", metrics: [], revenueSeries: [], sellThroughRates: [] });
  });

  it("reloads for a new period and ignores the period already shown", () => {
    const switched = analyticsReducer(shown, { type: "selectPeriod", period: "7d" });
    expect(switched).toMatchObject({ period: "7d", loading: true, loadNumber: shown.loadNumber + 1 });
    expect(analyticsReducer(shown, { type: "selectPeriod", period: "30d" })).toBe(shown);
  });

  it("reloads the same period on refresh", () => {
    expect(analyticsReducer(shown, { type: "refresh" })).toMatchObject({ period: "30d", loading: true, loadNumber: 1 });
  });

  it("stores the answers, or the samples with the notice, and clears the flag", () => {
    const loading = analyticsReducer(shown, { type: "refresh" });
    const failed = analyticsReducer(loading, { type: "failed", loadNumber: 1, sample });
    expect(failed).toMatchObject({ ...sample, loading: false, showingSample: true });
    const recovered = analyticsReducer(analyticsReducer(failed, { type: "refresh" }), { type: "loaded", loadNumber: 2, data: served });
    expect(recovered).toMatchObject({ ...served, loading: false, showingSample: false });
  });

  it("drops the answer of a load that has been superseded", () => {
    const loading = analyticsReducer(analyticsReducer(shown, { type: "refresh" }), { type: "selectPeriod", period: "90d" });
    expect(analyticsReducer(loading, { type: "loaded", loadNumber: 1, data: served })).toBe(loading);
    expect(analyticsReducer(loading, { type: "failed", loadNumber: 1, sample })).toBe(loading);
  });
});
