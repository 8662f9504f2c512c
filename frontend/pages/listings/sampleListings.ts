import type { Listing } from "../../api/records";

type SampleListing = Omit<Listing, "createdAt" | "updatedAt">;

/** What the screen shows when the service cannot be reached. */
export const SAMPLE_LISTINGS: readonly SampleListing[] = [
  {
    id: "1",
    listingId: "LS-20260209-0001",
    pwid: "PWID000000001",
    internalPalletId: "P1BBY",
    marketplace: "EBAY",
    title: "Apple AirPods Pro 2nd Generation - Open Box",
    price: 189.99,
    condition: "OPEN_BOX",
    status: "ACTIVE",
    format: "FIXED_PRICE",
    views: 145,
    watchers: 12,
  },
  {
    id: "2",
    listingId: "LS-20260209-0002",
    pwid: "PWID000000002",
    marketplace: "MERCARI",
    title: "Samsung Galaxy Watch 6 Classic 47mm",
    price: 249,
    condition: "LIKE_NEW",
    status: "SOLD",
    format: "FIXED_PRICE",
    soldPrice: 235,
    views: 89,
  },
  {
    id: "3",
    listingId: "LS-20260209-0003",
    pwid: "PWID000000003",
    marketplace: "AMAZON",
    title: "Sony WH-1000XM5 Wireless Noise Cancelling Headphones",
    price: 299.99,
    originalPrice: 349.99,
    condition: "NEW",
    status: "ACTIVE",
    format: "FIXED_PRICE",
    views: 234,
    watchers: 28,
  },
  {
    id: "4",
    listingId: "LS-20260209-0004",
    pwid: "PWID000000004",
    marketplace: "WHATNOT",
    title: "Nintendo Switch OLED Model - White",
    price: 289,
    condition: "VERY_GOOD",
    status: "DRAFT",
    format: "AUCTION",
    views: 0,
  },
];

/** Fresh copies of the samples, stamped with the moment the fallback was taken. */
export function freshSampleListings(now: Date = new Date()): Listing[] {
  const stamp = now.toISOString();
  return SAMPLE_LISTINGS.map((sample) => ({ ...sample, createdAt: stamp, updatedAt: stamp }));
}
