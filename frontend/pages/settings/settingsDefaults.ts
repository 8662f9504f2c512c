import type {
  AppSettings,
  AutomationSettings,
  Marketplace,
  MarketplaceConnection,
  NotificationSettings,
} from "../../api/records";

type SampleConnection = { marketplace: Marketplace; accountName?: string; minutesSinceSync?: number };

const SAMPLES: readonly SampleConnection[] = [
  { marketplace: "EBAY", accountName: "fernhollow_electronics", minutesSinceSync: 120 },
  { marketplace: "AMAZON", accountName: "Fernhollow LLC", minutesSinceSync: 60 },
  { marketplace: "MERCARI", accountName: "@fernhollow_deals", minutesSinceSync: 30 },
  { marketplace: "WHATNOT" },
  { marketplace: "FACEBOOK" },
  { marketplace: "SHOPIFY" },
];

/**
 * The connections shown when the service cannot be reached or keeps none (an
 * older service), in the service's own form. Their syncs are placed back from
 * now, so they read "2 hours ago", "1 hour ago" and "30 min ago".
 */
export function sampleConnections(now = Date.now()): MarketplaceConnection[] {
  return SAMPLES.map(({ marketplace, accountName, minutesSinceSync }) =>
    accountName === undefined
      ? { marketplace, kind: "API", status: "NOT_CONNECTED", pendingOperations: 0, failedOperations: 0 }
      : {
          marketplace,
          kind: "API",
          status: "CONNECTED",
          accountName,
          lastSyncAt: new Date(now - (minutesSinceSync ?? 0) * 60_000).toISOString(),
          pendingOperations: 0,
          failedOperations: 0,
        },
  );
}

export const DEFAULT_NOTIFICATIONS: NotificationSettings = {
  newSale: true,
  priceChange: true,
  lowStock: false,
  dailyReport: true,
  weeklyReport: true,
};

export const DEFAULT_AUTOMATION: AutomationSettings = {
  autoRelist: true,
  autoPriceReduction: false,
  crossPost: true,
  inventorySync: true,
};

/** What a new store holds, and what the screen shows when the service cannot be reached. */
export function defaultSettings(): AppSettings {
  return { notifications: { ...DEFAULT_NOTIFICATIONS }, automation: { ...DEFAULT_AUTOMATION } };
}

type SwitchRow<K extends string> = { key: K; label: string; description: string };

export const NOTIFICATION_ROWS: readonly SwitchRow<keyof NotificationSettings>[] = [
  { key: "newSale", label: "New Sale Alerts", description: "Get notified when an item sells" },
  { key: "priceChange", label: "Price Change Alerts", description: "Get notified when competitor prices change" },
  { key: "lowStock", label: "Low Stock Alerts", description: "Get notified when inventory is running low" },
  { key: "dailyReport", label: "Daily Reports", description: "Receive daily performance summaries" },
  { key: "weeklyReport", label: "Weekly Reports", description: "Receive weekly analytics reports" },
];

export const AUTOMATION_ROWS: readonly SwitchRow<keyof AutomationSettings>[] = [
  { key: "autoRelist", label: "Auto-Relist", description: "Automatically relist ended items that didn't sell" },
  { key: "autoPriceReduction", label: "Auto Price Reduction", description: "Automatically reduce prices after X days" },
  { key: "crossPost", label: "Cross-Post Listings", description: "Automatically post to multiple marketplaces" },
  { key: "inventorySync", label: "Inventory Sync", description: "Keep inventory in sync across all marketplaces" },
];

/** How many switches of a group are on. */
export function countOn(flags: object): number {
  return Object.values(flags).filter((value) => value === true).length;
}

export function connectedCount(connections: readonly MarketplaceConnection[]): number {
  return connections.filter((connection) => connection.status === "CONNECTED").length;
}

/** A stand-in that only shows the shape of a key: no real key ever reaches the front end. */
export const MASKED_API_KEY = "pw_live_" + "x".repeat(20);
