// The records that cross the wire between the client and the listing service,
// and the enumerations with the tables every screen uses to name and colour them.

export const MARKETPLACES = ["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"] as const;
export type Marketplace = (typeof MARKETPLACES)[number];

export const LISTING_STATUSES = ["DRAFT", "ACTIVE", "SOLD", "ENDED", "RELISTED"] as const;
export type ListingStatus = (typeof LISTING_STATUSES)[number];

export const ITEM_CONDITIONS = ["NEW", "OPEN_BOX", "LIKE_NEW", "VERY_GOOD", "GOOD", "ACCEPTABLE", "FOR_PARTS"] as const;
export type ItemCondition = (typeof ITEM_CONDITIONS)[number];

export const LISTING_FORMATS = ["FIXED_PRICE", "AUCTION", "BEST_OFFER"] as const;
export type ListingFormat = (typeof LISTING_FORMATS)[number];

export const MARKETPLACE_LABELS: Readonly<Record<Marketplace, string>> = Object.freeze({
  EBAY: "eBay",
  AMAZON: "Amazon",
  WHATNOT: "Whatnot",
  MERCARI: "Mercari",
  FACEBOOK: "Facebook",
  SHOPIFY: "Shopify",
  OTHER: "Other",
});

export const MARKETPLACE_COLORS: Readonly<Record<Marketplace, string>> = Object.freeze({
  EBAY: "#0064D2",
  AMAZON: "#FF9900",
  WHATNOT: "#8B5CF6",
  MERCARI: "#FF0211",
  FACEBOOK: "#1877F2",
  SHOPIFY: "#96BF48",
  OTHER: "#6B7280",
});

export const STATUS_LABELS: Readonly<Record<ListingStatus, string>> = Object.freeze({
  DRAFT: "Draft",
  ACTIVE: "Active",
  SOLD: "Sold",
  ENDED: "Ended",
  RELISTED: "Relisted",
});

export const STATUS_COLORS: Readonly<Record<ListingStatus, string>> = Object.freeze({
  DRAFT: "#6B7280",
  ACTIVE: "#22C55E",
  SOLD: "#F1C40F",
  ENDED: "#EF4444",
  RELISTED: "#3B82F6",
});

export const CONDITION_LABELS: Readonly<Record<ItemCondition, string>> = Object.freeze({
  NEW: "New",
  OPEN_BOX: "Open Box",
  LIKE_NEW: "Like New",
  VERY_GOOD: "Very Good",
  GOOD: "Good",
  ACCEPTABLE: "Acceptable",
  FOR_PARTS: "For Parts",
});

export const FORMAT_LABELS: Readonly<Record<ListingFormat, string>> = Object.freeze({
  FIXED_PRICE: "Fixed Price",
  AUCTION: "Auction",
  BEST_OFFER: "Best Offer",
});

// The service may send a code this build does not know yet (a new marketplace).
// Such a code is shown with an empty label and no colour; the own-property test
// keeps a code like "constructor" from reaching Object.prototype.
function lookup(table: Readonly<Record<string, string>>, code: string | null | undefined): string | undefined {
  return typeof code === "string" && Object.hasOwn(table, code) ? table[code] : undefined;
}

export const marketplaceLabel = (code: string | null | undefined): string => lookup(MARKETPLACE_LABELS, code) ?? "";
export const marketplaceColor = (code: string | null | undefined): string | undefined => lookup(MARKETPLACE_COLORS, code);
export const statusLabel = (code: string | null | undefined): string => lookup(STATUS_LABELS, code) ?? "";
export const statusColor = (code: string | null | undefined): string | undefined => lookup(STATUS_COLORS, code);
export const conditionLabel = (code: string | null | undefined): string => lookup(CONDITION_LABELS, code) ?? "";
export const formatLabel = (code: string | null | undefined): string => lookup(FORMAT_LABELS, code) ?? "";

/**
 * The pale background behind a marketplace or status badge: the six-digit colour
 * with the alpha byte 0x20 appended. No colour (an unknown code) gives no tint.
 */
export function paleTint(color: string | null | undefined): string | undefined {
  return color ? `${color}20` : undefined;
}

export const SYNC_STATES = ["LOCAL", "PENDING", "SYNCED", "FAILED"] as const;
export type SyncState = (typeof SYNC_STATES)[number];

/** One item offered on one marketplace. */
export interface Listing {
  id: string;
  listingId?: string;
  pwid: string;
  internalPalletId?: string;
  marketplace: Marketplace;
  title: string;
  price: number;
  originalPrice?: number;
  /** What the seller paid for the item, for their margin; 0 or more. */
  costOfGoods?: number;
  condition: ItemCondition;
  status: ListingStatus;
  format?: ListingFormat;
  views?: number;
  watchers?: number;
  soldPrice?: number;
  soldTo?: string;
  /** When the listing sold (ISO 8601); on sold listings. */
  soldAt?: string;
  /** What the marketplace took for the sale, in dollars; on sold listings. */
  fees?: number;
  /** What the seller paid to ship the sale, in dollars; on sold listings. */
  shippingCost?: number;
  photoUrls?: string[];
  externalUrl?: string;
  /** The seller's description of the item, at most 5,000 characters. */
  description?: string;
  /** The marketplace's own reference once the service has sent it there (eBay: the offer). */
  externalId?: string;
  /** How far the marketplace has caught up with the listing; LOCAL where no connector works it. */
  syncState?: SyncState;
  /** The marketplace's reason, while `syncState` is FAILED. */
  syncError?: string;
  /** The marketplace category the seller chose (eBay's category id). */
  categoryId?: string;
  /** The category's item specifics, by name: {"Brand": "Apple"}. */
  itemSpecifics?: Record<string, string>;
  createdAt?: string;
  updatedAt?: string;
}

/** The answer to a sale: the sold listing and the other listings of the item that the sale ended. */
export type SoldListing = Listing & {
  /** Listings of the same item that inventory sync ended with this sale; may be empty. */
  endedListingIds?: string[];
};

export const LISTING_EVENTS = [
  "CREATED",
  "UPDATED",
  "PRICE_CHANGED",
  "PUBLISHED",
  "SOLD",
  "ENDED",
  "ENDED_BY_SYNC",
  "RELISTED",
  "CROSS_LISTED",
  "SYNCED",
  "SYNC_FAILED",
] as const;
export type ListingEventKind = (typeof LISTING_EVENTS)[number];

/** One step in a listing's history, oldest first in the service's answer. */
export interface ListingEvent {
  /** ISO 8601 date-time. */
  at: string;
  event: ListingEventKind;
  detail?: string;
}

/** The members a caller may send to create a listing. */
export type NewListing = Partial<Omit<Listing, "id" | "createdAt" | "updatedAt">> &
  Pick<Listing, "pwid" | "marketplace" | "title" | "price" | "condition">;

/** The members a caller may change on a listing; null removes an optional member. */
export type ListingChanges = Partial<
  Omit<Listing, "id" | "createdAt" | "updatedAt" | "internalPalletId" | "costOfGoods" | "categoryId" | "itemSpecifics">
> & {
  internalPalletId?: string | null;
  costOfGoods?: number | null;
  categoryId?: string | null;
  itemSpecifics?: Record<string, string> | null;
};

export type NotificationSettings = {
  newSale: boolean;
  priceChange: boolean;
  lowStock: boolean;
  dailyReport: boolean;
  weeklyReport: boolean;
};

export type AutomationSettings = {
  autoRelist: boolean;
  autoPriceReduction: boolean;
  crossPost: boolean;
  inventorySync: boolean;
};

/** The user's switches as the service stores them; a save sends every member. */
export interface AppSettings {
  notifications: NotificationSettings;
  automation: AutomationSettings;
}

/** Reusable title and description patterns and defaults for new listings on one marketplace. */
export interface ListingTemplate {
  id: string;
  name: string;
  marketplace: Marketplace;
  titleTemplate: string;
  descriptionTemplate: string;
  defaultShippingPrice?: number;
  defaultHandlingTime?: number;
  defaultFormat?: ListingFormat;
  defaultCondition?: ItemCondition;
  bestOfferEnabled?: boolean;
  isActive: boolean;
  categoryName?: string;
  createdAt?: string;
  updatedAt?: string;
}

/** The members a caller may send to create a template. */
export type NewListingTemplate = Partial<Omit<ListingTemplate, "id" | "createdAt" | "updatedAt">> &
  Pick<ListingTemplate, "name" | "marketplace" | "titleTemplate" | "descriptionTemplate">;

/** The members a caller may change on a template. */
export type ListingTemplateChanges = Partial<Omit<ListingTemplate, "id" | "createdAt" | "updatedAt">>;

/** The Dashboard's overview; every count and amount may be missing and then counts as 0. */
export interface OverviewStats {
  listingsCreatedToday?: number;
  listingsPublishedToday?: number;
  soldToday?: number;
  revenueToday?: number;
  totalListings?: number;
  totalActive?: number;
  totalSold?: number;
  totalRevenue?: number;
  /** Listings per status, in the order the service sent them. */
  byStatus: Partial<Record<ListingStatus, number>>;
  /** Listings per marketplace, in the order the service sent them. */
  byMarketplace: Partial<Record<Marketplace, number>>;
  byCondition?: Partial<Record<ItemCondition, number>>;
  averagePrice?: number;
  averageDaysToSell?: number;
  recentListings?: Listing[];
  recentSales?: unknown[];
}

/** Selling figures of one marketplace. */
export interface MarketplaceMetrics {
  marketplace: Marketplace;
  activeListings: number;
  totalSold: number;
  totalRevenue: number;
  averagePrice: number;
  averageDaysToSell: number;
  /** Percent, 0 to 100. */
  sellThroughRate: number;
}

/** Revenue of one calendar day (year-month-day). */
export interface RevenuePoint {
  date: string;
  revenue: number;
}

/** The sell-through rate of one marketplace, in percent. */
export interface SellThroughEntry {
  marketplace: Marketplace;
  rate: number;
}

// Marketplace connections: the accounts the service works on the seller's
// behalf, the remote steps it owes them, and what is left to the seller.

/** API: the service talks to the marketplace itself. MANUAL: it lists what the seller must do there by hand. */
export type ConnectionKind = "API" | "MANUAL";
export type ConnectionStatus = "CONNECTED" | "NOT_CONNECTED" | "NEEDS_ATTENTION";
export const EBAY_ENVIRONMENTS = ["sandbox", "production"] as const;
export type EbayEnvironment = (typeof EBAY_ENVIRONMENTS)[number];

/** One marketplace's connection as the service reports it; never a secret. */
export interface MarketplaceConnection {
  marketplace: Marketplace;
  kind: ConnectionKind;
  status: ConnectionStatus;
  accountName?: string;
  environment?: EbayEnvironment;
  /** ISO 8601 date-time of the last finished poll. */
  lastSyncAt?: string;
  lastError?: { at: string; message: string };
  pendingOperations: number;
  failedOperations: number;
  /** How often sales are polled, in seconds (API marketplaces only). */
  pollSeconds?: number;
}

/** The answer to connecting eBay: the connection, and the page where the seller gives consent. */
export type EbayConnectAnswer = MarketplaceConnection & { consentUrl?: string };

export interface EbayCredentials {
  environment: EbayEnvironment;
  clientId: string;
  clientSecret: string;
  ruName: string;
  /** Where items ship from, used when the eBay account has no inventory location yet. */
  postalCode?: string;
  /** Two letters; the service takes "US" when absent. */
  country?: string;
}

export type ShopifyCredentials =
  | { shop: string; accessToken: string }
  | { shop: string; clientId: string; clientSecret: string };

export type RemoteAction = "PUBLISH" | "REVISE" | "END";
export type OperationState = "PENDING" | "DONE" | "FAILED";

/** A remote step the service owes a marketplace (its outbox). */
export interface SyncOperation {
  id: string;
  listingId: string;
  marketplace: Marketplace;
  action: RemoteAction;
  state: OperationState;
  attempts: number;
  nextAttemptAt?: string;
  lastError?: string;
  /** The listing's title, where the service sends it as it does for tasks. */
  listingTitle?: string;
}

/** What the seller must do by hand on a marketplace that has no connector. */
export interface ManualTask {
  id: string;
  listingId: string;
  marketplace: Marketplace;
  action: "END" | "PUBLISH";
  reason: string;
  createdAt: string;
  doneAt?: string;
  listingTitle?: string;
  /** The listing's page there when known, else the marketplace's seller page. */
  marketplaceUrl?: string;
}

/** Something the seller must know at once: a sale of an item that had already sold. */
export interface SyncAlert {
  id: string;
  kind: "DOUBLE_SALE";
  pwid: string;
  listingIds: string[];
  at: string;
  detail: string;
}

/** One of eBay's category suggestions; `path` names its ancestors. */
export interface EbayCategory {
  id: string;
  name: string;
  path: string;
}

/** A required item specific of a category; no `values` means free text. */
export interface ItemSpecific {
  name: string;
  values: string[];
}

// Costs, sales and pallets: what items cost, what their sales earned, and the
// pallets (lots bought whole) whose cost is shared by their items.

/** The sale's own figures, recorded after the sale on a SOLD listing; null removes a member. */
export type SaleChanges = {
  soldTo?: string | null;
  /** ISO 8601 date-time, or a day (year-month-day). */
  soldAt?: string;
  fees?: number | null;
  shippingCost?: number | null;
};

/** A marketplace's default fee: `percent` of the sale (0 to 100) plus `fixed` dollars. */
export type FeeRate = { percent: number; fixed: number };

/** The default fee of every marketplace, by code, as the service stores them. */
export type FeeRates = Partial<Record<Marketplace, FeeRate>>;

export const COST_SPLITS = ["EQUAL", "BY_PRICE"] as const;
/** How a pallet's cost is shared by its items that have no cost of their own. */
export type CostSplit = (typeof COST_SPLITS)[number];

export const COST_SPLIT_LABELS: Readonly<Record<CostSplit, string>> = Object.freeze({
  EQUAL: "Split equally",
  BY_PRICE: "Split by asking price",
});

/** What a pallet's items earned and what of its cost is still in stock. Ratios are fractions (0.25 is 25 %). */
export interface PalletFigures {
  /** Items (distinct PWIDs) whose listings name the pallet. */
  items: number;
  /** Items with a listing that is not a draft. */
  listed: number;
  /** Items with a sold listing. */
  sold: number;
  revenue: number;
  fees: number;
  shippingCost: number;
  costOfGoodsSold: number;
  profit: number;
  /** profit / costOfGoodsSold; null when nothing with a cost sold. */
  roi: number | null;
  /** sold / items; null for a pallet without items. */
  sellThrough: number | null;
  unsoldCost: number;
  /** revenue - fees - shippingCost. */
  recovered: number;
  /** recovered / totalCost; null when the pallet cost nothing. */
  recoveredRatio: number | null;
}

/** A pallet: the seller's record of it, or, with `recorded` false, a code that listings name without one. */
export interface Pallet {
  code: string;
  name?: string;
  supplier?: string;
  /** The purchase day, year-month-day. */
  purchasedAt?: string;
  totalCost: number;
  split: CostSplit;
  recorded: boolean;
  figures: PalletFigures;
}

/** Where an item's cost comes from: its own costOfGoods, or its share of the pallet's cost. */
export type CostSource = "OWN" | "SHARE";

/** One item (PWID) of a pallet with what it cost and, once sold, what it earned. */
export interface PalletItem {
  pwid: string;
  title: string;
  listingIds: string[];
  cost: number;
  costSource: CostSource;
  /** The item's furthest status over its listings. */
  status: ListingStatus;
  /** The asking price the split weighs: the item's first listing's. */
  price: number;
  soldPrice?: number;
  fees?: number;
  shippingCost?: number;
  /** soldPrice - cost - fees - shippingCost, on a sold item. */
  profit?: number;
}

export type PalletDetails = Pallet & { items: PalletItem[] };

/** The members a caller sends to record a pallet. */
export type NewPallet = {
  code: string;
  name?: string;
  supplier?: string;
  purchasedAt?: string;
  totalCost: number;
  split?: CostSplit;
};

/** The members a caller may change on a pallet; null removes an optional member. */
export type PalletChanges = {
  name?: string | null;
  supplier?: string | null;
  purchasedAt?: string | null;
  totalCost?: number;
  split?: CostSplit;
};

export const PROFIT_GROUPINGS = ["marketplace", "pallet", "month", "item"] as const;
/** What the profit statistics are grouped by. */
export type ProfitGrouping = (typeof PROFIT_GROUPINGS)[number];

/** The earnings of the sales in a period. */
export interface ProfitFigures {
  itemsSold: number;
  revenue: number;
  /** The cost of the items sold (an item sold twice counts once). */
  costOfGoods: number;
  fees: number;
  shippingCost: number;
  profit: number;
  /** profit / costOfGoods; null when costOfGoods is 0. */
  roi: number | null;
}

/**
 * One group's earnings. `key`: a marketplace code, a pallet code (null for
 * items in no pallet), a month ("2026-12") or an item's PWID, with its title
 * as `label`.
 */
export type ProfitRow = ProfitFigures & { key: string | null; label?: string };

export interface ProfitStats {
  by: ProfitGrouping;
  days: number;
  rows: ProfitRow[];
  totals: ProfitFigures;
}
