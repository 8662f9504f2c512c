// The answers about costs, sales and pallets as the screens may draw them.
// A malformed entry (an older or newer service, a proxy's page) is left out
// rather than drawn half-empty; a figure of the wrong kind counts as 0, and a
// ratio that is not a number as none. Ids the service may send as numbers
// become the opaque texts every other id is.

import {
  COST_SPLITS,
  LISTING_STATUSES,
  MARKETPLACES,
  type CostSource,
  type CostSplit,
  type FeeRate,
  type ListingStatus,
  type Pallet,
  type PalletDetails,
  type PalletFigures,
  type PalletItem,
  type ProfitFigures,
  type ProfitGrouping,
  type ProfitRow,
  type ProfitStats,
} from "../api/records";

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const amount = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const optionalAmount = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);
const ratio = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.floor(value) : 0);
const idText = (value: unknown): string | undefined =>
  typeof value === "number" && Number.isInteger(value) ? String(value) : text(value);
const oneOf = <T extends string>(value: unknown, codes: readonly T[]): T | undefined =>
  typeof value === "string" && (codes as readonly string[]).includes(value) ? (value as T) : undefined;

const DAY = /^\d{4}-\d{2}-\d{2}/;

/** A day as year-month-day; a full time stamp gives its day as written. */
function day(value: unknown): string | undefined {
  return typeof value === "string" && DAY.test(value) ? value.slice(0, 10) : undefined;
}

function readFigures(value: unknown): PalletFigures {
  const figures = isObject(value) ? value : {};
  return {
    items: count(figures.items),
    listed: count(figures.listed),
    sold: count(figures.sold),
    revenue: amount(figures.revenue),
    fees: amount(figures.fees),
    shippingCost: amount(figures.shippingCost),
    costOfGoodsSold: amount(figures.costOfGoodsSold),
    profit: amount(figures.profit),
    roi: ratio(figures.roi),
    sellThrough: ratio(figures.sellThrough),
    unsoldCost: amount(figures.unsoldCost),
    recovered: amount(figures.recovered),
    recoveredRatio: ratio(figures.recoveredRatio),
  };
}

/** A pallet as drawn, or undefined for an entry without a code. */
export function readPallet(entry: unknown): Pallet | undefined {
  if (!isObject(entry)) return undefined;
  const code = text(entry.code);
  if (code === undefined || code.trim() === "") return undefined;
  const pallet: Pallet = {
    code,
    totalCost: amount(entry.totalCost),
    split: oneOf<CostSplit>(entry.split, COST_SPLITS) ?? "EQUAL",
    // Only a record the service says it holds can be changed or deleted.
    recorded: entry.recorded === true,
    figures: readFigures(entry.figures),
  };
  const name = text(entry.name);
  if (name) pallet.name = name;
  const supplier = text(entry.supplier);
  if (supplier) pallet.supplier = supplier;
  const purchasedAt = day(entry.purchasedAt);
  if (purchasedAt) pallet.purchasedAt = purchasedAt;
  return pallet;
}

/** The list of `GET /pallets`, wrapped or bare; anything else is no list at all. */
export function readPallets(answer: unknown): Pallet[] {
  if (!Array.isArray(answer)) throw new TypeError("The service did not answer a list of pallets");
  return answer.map(readPallet).filter((pallet): pallet is Pallet => pallet !== undefined);
}

export function readPalletItem(entry: unknown): PalletItem | undefined {
  if (!isObject(entry)) return undefined;
  const pwid = text(entry.pwid);
  if (!pwid) return undefined;
  const listingIds = Array.isArray(entry.listingIds)
    ? entry.listingIds.map(idText).filter((id): id is string => id !== undefined)
    : [];
  const item: PalletItem = {
    pwid,
    title: text(entry.title) ?? "",
    listingIds,
    cost: amount(entry.cost),
    costSource: oneOf<CostSource>(entry.costSource, ["OWN", "SHARE"]) ?? "SHARE",
    status: oneOf<ListingStatus>(entry.status, LISTING_STATUSES) ?? "DRAFT",
    price: amount(entry.price),
  };
  for (const member of ["soldPrice", "fees", "shippingCost", "profit"] as const) {
    const value = optionalAmount(entry[member]);
    if (value !== undefined) item[member] = value;
  }
  return item;
}

/** The answer of `GET /pallets/{code}`; one that is no pallet fails here rather than inside the screen. */
export function readPalletDetails(answer: unknown): PalletDetails {
  const pallet = readPallet(answer);
  if (!pallet) throw new TypeError("The service did not answer a pallet");
  const items = Array.isArray((answer as Loose).items) ? ((answer as Loose).items as unknown[]) : [];
  return { ...pallet, items: items.map(readPalletItem).filter((item): item is PalletItem => item !== undefined) };
}

function readProfitFigures(entry: Loose): ProfitFigures {
  return {
    itemsSold: count(entry.itemsSold),
    revenue: amount(entry.revenue),
    costOfGoods: amount(entry.costOfGoods),
    fees: amount(entry.fees),
    shippingCost: amount(entry.shippingCost),
    profit: amount(entry.profit),
    roi: ratio(entry.roi),
  };
}

/**
 * The answer of `GET /stats/profit`. A row's key is a code, a pallet, a month
 * or a PWID, so it must be text; only the pallet grouping has a row without
 * one (the items in no pallet).
 */
export function readProfitStats(answer: unknown, by: ProfitGrouping): ProfitStats {
  if (!isObject(answer) || !Array.isArray(answer.rows)) throw new TypeError("The service did not answer profit figures");
  const rows: ProfitRow[] = [];
  for (const entry of answer.rows) {
    if (!isObject(entry)) continue;
    const key = text(entry.key) ?? null;
    if (key === null && (by !== "pallet" || entry.key !== null)) continue;
    const row: ProfitRow = { key, ...readProfitFigures(entry) };
    const label = text(entry.label);
    if (label) row.label = label;
    rows.push(row);
  }
  const totals = isObject(answer.totals) ? readProfitFigures(answer.totals) : sumOf(rows);
  return { by, days: count(answer.days), rows, totals };
}

/** Totals worked out from the rows, for an answer that leaves them out. */
function sumOf(rows: readonly ProfitRow[]): ProfitFigures {
  const totals = rows.reduce(
    (sum, row) => ({
      itemsSold: sum.itemsSold + row.itemsSold,
      revenue: sum.revenue + row.revenue,
      costOfGoods: sum.costOfGoods + row.costOfGoods,
      fees: sum.fees + row.fees,
      shippingCost: sum.shippingCost + row.shippingCost,
      profit: sum.profit + row.profit,
    }),
    { itemsSold: 0, revenue: 0, costOfGoods: 0, fees: 0, shippingCost: 0, profit: 0 },
  );
  return { ...totals, roi: totals.costOfGoods > 0 ? totals.profit / totals.costOfGoods : null };
}

/** One marketplace's fee rate, under its code as the service sent it. */
export type FeeRateEntry = { marketplace: string; rate: FeeRate };

function readFeeRate(value: unknown): FeeRate | undefined {
  if (!isObject(value)) return undefined;
  const { percent, fixed } = value;
  if (typeof percent !== "number" || !Number.isFinite(percent) || typeof fixed !== "number" || !Number.isFinite(fixed)) return undefined;
  return { percent, fixed };
}

/**
 * The answer of `GET /settings/fees`: the marketplaces this build knows in
 * their fixed order, then any the service knows beyond them, as it named
 * them. Every one is sent back on a save, since the service stores them all
 * at once. An answer with a malformed rate, or with no rate of a known
 * marketplace, is no fee table at all.
 */
export function readFeeRates(answer: unknown): FeeRateEntry[] {
  if (!isObject(answer)) throw new TypeError("The service did not answer the fee rates");
  const entries: FeeRateEntry[] = [];
  const codes = [...MARKETPLACES.filter((code) => Object.hasOwn(answer, code)), ...Object.keys(answer).filter((code) => !(MARKETPLACES as readonly string[]).includes(code))];
  for (const marketplace of codes) {
    const rate = readFeeRate(answer[marketplace]);
    if (!rate) throw new TypeError(`The service sent no readable fee rate for ${marketplace}`);
    entries.push({ marketplace, rate });
  }
  if (!entries.some((entry) => (MARKETPLACES as readonly string[]).includes(entry.marketplace))) {
    throw new TypeError("The service did not answer the fee rates");
  }
  return entries;
}
