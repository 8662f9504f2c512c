import type { ActivityData } from "./useActivity";

/**
 * What the screen shows when the service cannot be reached, or keeps no
 * activity (an older service): the work a connected seller would see, made
 * from the sample listings, each time afresh so that its times read recent.
 */
export function freshSampleActivity(): ActivityData {
  const now = Date.now();
  const ago = (minutes: number) => new Date(now - minutes * 60_000).toISOString();
  return {
    alerts: [],
    tasks: [
      {
        id: "1",
        listingId: "3",
        marketplace: "AMAZON",
        action: "END",
        reason: "The item sold on eBay",
        createdAt: ago(5),
        listingTitle: "Sony WH-1000XM5 Wireless Noise Cancelling Headphones",
      },
    ],
    failed: [
      {
        id: "1",
        listingId: "1",
        marketplace: "EBAY",
        action: "REVISE",
        state: "FAILED",
        attempts: 5,
        lastError: "eBay: The category is not valid",
        listingTitle: "Apple AirPods Pro 2nd Generation - Open Box",
      },
    ],
    pending: [],
  };
}
