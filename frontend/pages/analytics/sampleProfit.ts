import type { Marketplace, ProfitFigures, ProfitGrouping, ProfitRow, ProfitStats } from "../../api/records";
import type { ProfitByGrouping } from "./useProfit";

type SampleSale = {
  pwid: string;
  title: string;
  marketplace: Marketplace;
  pallet: string | null;
  daysAgo: number;
  revenue: number;
  cost: number;
  fees: number;
  shippingCost: number;
};

// Made-up sales over the last three months, from which every grouping is
// worked out as the service would, so the tables agree with each other.
const SALES: readonly SampleSale[] = [
  { pwid: "PWID000000203", title: "Smart watch, 44 mm", marketplace: "EBAY", pallet: "PAL-2026-11", daysAgo: 1, revenue: 95, cost: 54.54, fees: 12.89, shippingCost: 7.5 },
  { pwid: "PWID000000002", title: "Samsung Galaxy Watch 6 Classic 47mm", marketplace: "MERCARI", pallet: null, daysAgo: 3, revenue: 235, cost: 140, fees: 23.5, shippingCost: 9 },
  { pwid: "PWID000000101", title: "Ceramic table lamp", marketplace: "EBAY", pallet: "PAL-2026-12", daysAgo: 5, revenue: 42, cost: 12, fees: 5.87, shippingCost: 8.5 },
  { pwid: "PWID000000103", title: "Wool throw blanket", marketplace: "FACEBOOK", pallet: "PAL-2026-12", daysAgo: 9, revenue: 28, cost: 27, fees: 1.8, shippingCost: 6 },
  { pwid: "PWID000000201", title: "Wireless earbuds with charging case", marketplace: "AMAZON", pallet: "PAL-2026-11", daysAgo: 12, revenue: 58, cost: 32.73, fees: 8.7, shippingCost: 5 },
  { pwid: "PWID000000301", title: "Vintage film camera", marketplace: "EBAY", pallet: null, daysAgo: 16, revenue: 164.5, cost: 45, fees: 22.1, shippingCost: 11 },
  { pwid: "PWID000000302", title: "Board game bundle", marketplace: "WHATNOT", pallet: "PAL-2026-12", daysAgo: 20, revenue: 38, cost: 22, fees: 3.34, shippingCost: 14 },
  { pwid: "PWID000000303", title: "Mechanical keyboard", marketplace: "AMAZON", pallet: null, daysAgo: 26, revenue: 89.99, cost: 35, fees: 13.5, shippingCost: 0 },
  { pwid: "PWID000000304", title: "Cast iron dutch oven", marketplace: "FACEBOOK", pallet: "PAL-2026-12", daysAgo: 41, revenue: 55, cost: 27, fees: 2.75, shippingCost: 0 },
  { pwid: "PWID000000305", title: "Noise cancelling headphones", marketplace: "EBAY", pallet: null, daysAgo: 52, revenue: 210, cost: 120, fees: 28.13, shippingCost: 12.5 },
  { pwid: "PWID000000306", title: "Kids' scooter", marketplace: "MERCARI", pallet: "PAL-2026-11", daysAgo: 63, revenue: 24, cost: 30, fees: 2.4, shippingCost: 9 },
  { pwid: "PWID000000307", title: "Espresso machine", marketplace: "EBAY", pallet: null, daysAgo: 77, revenue: 320, cost: 150, fees: 42.7, shippingCost: 18 },
];

const cents = (value: number) => Math.round(value * 100) / 100;

function figuresOf(sales: readonly SampleSale[]): ProfitFigures {
  const sum = (pick: (sale: SampleSale) => number) => cents(sales.reduce((total, sale) => total + pick(sale), 0));
  const revenue = sum((sale) => sale.revenue);
  const costOfGoods = sum((sale) => sale.cost);
  const fees = sum((sale) => sale.fees);
  const shippingCost = sum((sale) => sale.shippingCost);
  const profit = cents(revenue - costOfGoods - fees - shippingCost);
  return { itemsSold: sales.length, revenue, costOfGoods, fees, shippingCost, profit, roi: costOfGoods > 0 ? profit / costOfGoods : null };
}

function monthOf(daysAgo: number, now: Date): string {
  const day = new Date(now.getTime());
  day.setUTCDate(day.getUTCDate() - daysAgo);
  return day.toISOString().slice(0, 7);
}

function grouped(sales: readonly SampleSale[], by: ProfitGrouping, days: number, now: Date): ProfitStats {
  const keyOf = (sale: SampleSale): string | null => {
    if (by === "marketplace") return sale.marketplace;
    if (by === "pallet") return sale.pallet;
    if (by === "month") return monthOf(sale.daysAgo, now);
    return sale.pwid;
  };
  const groups = new Map<string | null, SampleSale[]>();
  for (const sale of sales) groups.set(keyOf(sale), [...(groups.get(keyOf(sale)) ?? []), sale]);
  const rows: ProfitRow[] = [...groups].map(([key, group]) => ({
    key,
    ...(by === "item" ? { label: group[0].title } : {}),
    ...figuresOf(group),
  }));
  // As the service sorts them: by key (the items in no pallet first), items by profit.
  if (by === "item") rows.sort((a, b) => b.profit - a.profit);
  else rows.sort((a, b) => (a.key ?? "").localeCompare(b.key ?? ""));
  return { by, days, rows, totals: figuresOf(sales) };
}

/** The profit tables for the last `days` days as the service would answer them, from made-up sales. */
export function sampleProfit(days: number, now: Date = new Date()): ProfitByGrouping {
  const sales = SALES.filter((sale) => sale.daysAgo < days);
  return {
    marketplace: grouped(sales, "marketplace", days, now),
    pallet: grouped(sales, "pallet", days, now),
    month: grouped(sales, "month", days, now),
    item: grouped(sales, "item", days, now),
  };
}
