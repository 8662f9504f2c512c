import type { Listing, ListingStatus, Marketplace, OverviewStats } from "../../api/records";
import { PLACEHOLDER_RECENT_LISTINGS, type RecentListingSummary } from "./sampleStats";

/**
 * The statistics as the Dashboard draws them. The service may answer JSON null
 * or leave members out; every figure then reads as zero and every map as empty.
 */
export type OverviewFigures = {
  totalListings: number;
  totalActive: number;
  totalSold: number;
  totalRevenue: number;
  listingsCreatedToday: number;
  listingsPublishedToday: number;
  soldToday: number;
  revenueToday: number;
  averagePrice: number;
  averageDaysToSell: number;
  statusCounts: StatusCount[];
  marketplaceSummaries: MarketplaceSummary[];
  recentListings: RecentListingSummary[];
};

export type StatusCount = { status: ListingStatus; count: number };

export type MarketplaceSummary = {
  marketplace: Marketplace;
  count: number;
  /** What the listings would fetch at the average price, less about 30 % in fees. */
  revenue: number;
  isActive: boolean;
};

const RECENT_LISTINGS_SHOWN = 5;
const ESTIMATED_NET_SHARE = 0.7;

export function overviewFigures(stats: OverviewStats | null | undefined): OverviewFigures {
  const averagePrice = stats?.averagePrice ?? 0;
  return {
    totalListings: stats?.totalListings ?? 0,
    totalActive: stats?.totalActive ?? 0,
    totalSold: stats?.totalSold ?? 0,
    totalRevenue: stats?.totalRevenue ?? 0,
    listingsCreatedToday: stats?.listingsCreatedToday ?? 0,
    listingsPublishedToday: stats?.listingsPublishedToday ?? 0,
    soldToday: stats?.soldToday ?? 0,
    revenueToday: stats?.revenueToday ?? 0,
    averagePrice,
    averageDaysToSell: stats?.averageDaysToSell ?? 0,
    statusCounts: countEntries(stats?.byStatus).map(([status, count]) => ({ status, count })),
    marketplaceSummaries: marketplaceSummaries(stats?.byMarketplace, averagePrice),
    recentListings: recentListingSummaries(stats?.recentListings),
  };
}

/**
 * The marketplace with the most listings. Ties go to the one the service named
 * first, so the highlight does not jump between equal marketplaces.
 */
export function leadingMarketplace(byMarketplace: Partial<Record<Marketplace, number>> | null | undefined): Marketplace | undefined {
  let leader: [Marketplace, number] | undefined;
  for (const entry of countEntries(byMarketplace)) {
    if (leader === undefined || entry[1] > leader[1]) leader = entry;
  }
  return leader?.[0];
}

/** Marketplaces that have listings, busiest first; equal counts keep the service's order. */
export function marketplaceSummaries(
  byMarketplace: Partial<Record<Marketplace, number>> | null | undefined,
  averagePrice: number,
): MarketplaceSummary[] {
  const leader = leadingMarketplace(byMarketplace);
  return countEntries(byMarketplace)
    .filter(([, count]) => count > 0)
    .sort((a, b) => b[1] - a[1])
    .map(([marketplace, count]) => ({
      marketplace,
      count,
      revenue: count * averagePrice * ESTIMATED_NET_SHARE,
      isActive: marketplace === leader,
    }));
}

/** The first few recent listings, or the placeholder rows when there are none. */
export function recentListingSummaries(recentListings: Listing[] | null | undefined): RecentListingSummary[] {
  if (!recentListings || recentListings.length === 0) return [...PLACEHOLDER_RECENT_LISTINGS];
  return recentListings.slice(0, RECENT_LISTINGS_SHOWN).map((listing, index) => ({
    key: listing.id ?? `recent-${index}`,
    title: listing.title,
    status: listing.status,
    price: listing.price,
    marketplace: listing.marketplace,
  }));
}

/** "SOLD" reads "Sold": the code in lower case with its first letter raised. */
export function statusName(status: string): string {
  const lower = status.toLowerCase();
  return lower.charAt(0).toUpperCase() + lower.slice(1);
}

// Object.entries keeps the order of the service's JSON object (the codes are
// never integer-like), which the status and marketplace cells rely on.
function countEntries<K extends string>(counts: Partial<Record<K, number>> | null | undefined): [K, number][] {
  if (!counts || typeof counts !== "object") return [];
  return Object.entries<number | undefined>(counts).map(([code, count]) => [code as K, count ?? 0]);
}
