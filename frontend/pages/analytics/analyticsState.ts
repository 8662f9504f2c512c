import type { MarketplaceMetrics, RevenuePoint, SellThroughEntry } from "../../api/records";
import { DEFAULT_PERIOD, type PeriodCode } from "./period";

export type AnalyticsData = {
  metrics: MarketplaceMetrics[];
  revenueSeries: RevenuePoint[];
  sellThroughRates: SellThroughEntry[];
};

export type AnalyticsState = AnalyticsData & {
  loading: boolean;
  period: PeriodCode;
  /** True while the lists are the built-in samples because the last load failed. */
  showingSample: boolean;
  /** Bumped for every load; a load belongs to the screen only while its number is current. */
  loadNumber: number;
};

export type AnalyticsAction =
  | { type: "selectPeriod"; period: PeriodCode }
  | { type: "refresh" }
  | { type: "loaded"; loadNumber: number; data: AnalyticsData }
  | { type: "failed"; loadNumber: number; sample: AnalyticsData };

export const initialAnalyticsState: AnalyticsState = {
  loading: true,
  period: DEFAULT_PERIOD,
  metrics: [],
  revenueSeries: [],
  sellThroughRates: [],
  showingSample: false,
  loadNumber: 0,
};

export function analyticsReducer(state: AnalyticsState, action: AnalyticsAction): AnalyticsState {
  switch (action.type) {
    case "selectPeriod":
      // The period on screen is already loaded; asking for it again is not a refresh.
      if (action.period === state.period) return state;
      return { ...state, period: action.period, loading: true, loadNumber: state.loadNumber + 1 };
    case "refresh":
      return { ...state, loading: true, loadNumber: state.loadNumber + 1 };
    case "loaded":
      if (action.loadNumber !== state.loadNumber) return state;
      return { ...state, ...action.data, loading: false, showingSample: false };
    case "failed":
      if (action.loadNumber !== state.loadNumber) return state;
      return { ...state, ...action.sample, loading: false, showingSample: true };
  }
}
