import { useState } from "react";
import { statsApi } from "../../api/client";
import type { ProfitGrouping, ProfitStats } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readProfitStats } from "../../costs/costRecords";
import { sampleProfit } from "./sampleProfit";

export type ProfitByGrouping = Record<ProfitGrouping, ProfitStats>;

const GROUPINGS = ["marketplace", "pallet", "month", "item"] as const satisfies readonly ProfitGrouping[];

/**
 * What the sales of the chosen period earned, by marketplace, pallet, month
 * and item. It loads beside the screen's other figures and on its own, so
 * that a service without profit figures leaves those as they are.
 */
export function useProfit(days: number) {
  const [data, setData] = useState<ProfitByGrouping | null>(null);
  const { loading, showingSamples, reload } = useServiceLoad<ProfitByGrouping>({
    inputs: [days],
    // All four or none, as the tables are read together.
    request: async () => {
      const answers = await Promise.all(GROUPINGS.map(async (by) => readProfitStats(await statsApi.getProfit(by, days), by)));
      return Object.fromEntries(GROUPINGS.map((by, index) => [by, answers[index]])) as ProfitByGrouping;
    },
    failureLog: "Failed to load profit:",
    fallback: () => sampleProfit(days),
    onData: setData,
  });
  return { data, loading: loading || data === null, showingSamples, reload };
}
