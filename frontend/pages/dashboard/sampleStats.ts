import type { ListingStatus, Marketplace, OverviewStats } from "../../api/records";

/** What the Dashboard shows when the service cannot be reached. */
export function sampleOverviewStats(): OverviewStats {
  return {
    listingsCreatedToday: 12,
    listingsPublishedToday: 8,
    soldToday: 5,
    revenueToday: 847.5,
    totalListings: 156,
    totalActive: 89,
    totalSold: 67,
    totalRevenue: 12450,
    byStatus: { DRAFT: 24, ACTIVE: 89, SOLD: 67, ENDED: 12, RELISTED: 8 },
    byMarketplace: { EBAY: 78, AMAZON: 32, WHATNOT: 18, MERCARI: 15, FACEBOOK: 10, SHOPIFY: 3, OTHER: 0 },
    byCondition: { NEW: 45, OPEN_BOX: 38, LIKE_NEW: 28, VERY_GOOD: 22, GOOD: 15, ACCEPTABLE: 6, FOR_PARTS: 2 },
    averagePrice: 79.81,
    averageDaysToSell: 4.2,
    recentListings: [],
    recentSales: [],
  };
}

export type RecentListingSummary = {
  key: string;
  title: string;
  status: ListingStatus;
  price: number;
  marketplace: Marketplace;
};

/** Rows that stand in for the recent listings while the seller has none to show. */
export const PLACEHOLDER_RECENT_LISTINGS: readonly RecentListingSummary[] = [
  { key: "placeholder-1", title: "Apple AirPods Pro 2nd Gen - Open Box", status: "ACTIVE", price: 189.99, marketplace: "EBAY" },
  { key: "placeholder-2", title: "Samsung Galaxy Watch 6 - Like New", status: "SOLD", price: 249, marketplace: "MERCARI" },
  { key: "placeholder-3", title: "Sony WH-1000XM5 Headphones", status: "ACTIVE", price: 299.99, marketplace: "AMAZON" },
];
