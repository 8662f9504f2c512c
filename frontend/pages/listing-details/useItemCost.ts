import { useState } from "react";
import { palletsApi } from "../../api/client";
import type { CostSource, Listing } from "../../api/records";
import { useServiceLoad } from "../../api/useServiceLoad";
import { readPalletDetails } from "../../costs/costRecords";

/** What an item cost, and where that comes from; none when nobody recorded it. */
export type ItemCost = { state: "loading" } | { state: "unknown" } | { state: "known"; amount: number; source: CostSource };

const UNKNOWN = { state: "unknown" } as const;

type Keyed = { key: string; cost: ItemCost };

/**
 * The cost of the listing's item: its own cost when the seller gave one,
 * else its share of its pallet's cost, which only the service works out. A
 * pallet without a recorded cost, a service without pallets or one that
 * cannot be reached leaves the cost unknown.
 */
export function useItemCost(listing: Listing): ItemCost {
  const own = typeof listing.costOfGoods === "number" && Number.isFinite(listing.costOfGoods) ? listing.costOfGoods : undefined;
  const pallet = own === undefined && typeof listing.internalPalletId === "string" && listing.internalPalletId.trim() !== "" ? listing.internalPalletId : undefined;
  const key = `${pallet ?? ""}\u0000${listing.pwid}`;
  const [kept, setKept] = useState<Keyed | null>(null);
  useServiceLoad<ItemCost>({
    inputs: [key],
    request: async () => {
      if (pallet === undefined) return UNKNOWN;
      const details = readPalletDetails(await palletsApi.get(pallet));
      const item = details.items.find((entry) => entry.pwid === listing.pwid);
      // An unrecorded pallet's shares are of nothing: no cost is known yet.
      if (!item || (item.costSource === "SHARE" && !details.recorded)) return UNKNOWN;
      return { state: "known", amount: item.cost, source: item.costSource };
    },
    failureLog: "Failed to load the item's cost:",
    failed: () => UNKNOWN,
    onData: (cost) => setKept({ key, cost }),
  });
  if (own !== undefined) return { state: "known", amount: own, source: "OWN" };
  if (pallet === undefined) return UNKNOWN;
  return kept !== null && kept.key === key ? kept.cost : { state: "loading" };
}
