// The only code that talks to the listing service. It keeps no state between
// calls: no cache, no login, no queue. Screens catch every failure themselves.

import type {
  AppSettings,
  EbayCategory,
  FeeRates,
  EbayConnectAnswer,
  EbayCredentials,
  ItemSpecific,
  Listing,
  ListingChanges,
  ListingEvent,
  ListingStatus,
  ListingTemplate,
  ListingTemplateChanges,
  ManualTask,
  Marketplace,
  MarketplaceConnection,
  MarketplaceMetrics,
  NewListing,
  NewListingTemplate,
  NewPallet,
  OverviewStats,
  Pallet,
  PalletChanges,
  PalletDetails,
  ProfitGrouping,
  ProfitStats,
  RevenuePoint,
  SaleChanges,
  SellThroughEntry,
  ShopifyCredentials,
  SoldListing,
  SyncAlert,
  SyncOperation,
} from "./records";
import { reportSignInNeeded, serviceToken } from "./serviceToken";

/** True inside the desktop shell, which defines the marker before any page script runs. */
export const isDesktopShell: boolean = typeof globalThis === "object" && "__DESKTOP_SHELL__" in globalThis;

/**
 * Inside the shell the page's own origin is the app scheme, so requests go to the
 * configured service origin; in a browser the service is the origin that served the page.
 */
export const API_BASE_URL: string = isDesktopShell ? `${__PW_SERVICE_ORIGIN__.replace(/\/+$/, "")}/pwise` : "/api";

/** The service refused a request: any status outside 200 to 299. */
export class ApiError extends Error {
  readonly status: number;
  /** The refusal's parsed JSON body when it had one (an import's bad rows, say). */
  readonly body: unknown;

  constructor(status: number, message: string, body?: unknown) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
  }
}

export interface RequestOptions {
  method?: string;
  /** JSON text; absent for bodiless requests. */
  body?: string;
  headers?: Record<string, string>;
}

function buildHeaders(extra: Record<string, string> | undefined): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  // Only a service shared beyond one machine asks for a token; a local one
  // gets no credentials at all.
  const token = serviceToken();
  if (token !== undefined) headers.Authorization = `Bearer ${token}`;
  for (const [name, value] of Object.entries(extra ?? {})) {
    // Header names are case-insensitive: a caller's "content-type" replaces the default.
    for (const existing of Object.keys(headers)) {
      if (existing.toLowerCase() === name.toLowerCase()) delete headers[existing];
    }
    headers[name] = value;
  }
  return headers;
}

function parsedBody(bodyText: string): unknown {
  try {
    return JSON.parse(bodyText);
  } catch {
    // An HTML error page or an empty body carries no explanation of its own.
    return undefined;
  }
}

function errorMessage(parsed: unknown): string {
  if (parsed !== null && typeof parsed === "object" && !Array.isArray(parsed)) {
    const message = (parsed as { message?: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return "Request failed";
}

/**
 * Sends one request to the service and completes with the parsed JSON body.
 *
 * A success with an empty body (a 204 to a delete, say) completes with
 * `undefined` rather than failing with a parse error: the service may well have
 * done what was asked, and reporting that as a failure would be wrong.
 * Transport failures and malformed JSON reach the caller unchanged.
 */
export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}): Promise<T> {
  const init: RequestInit = {
    method: options.method ?? "GET",
    headers: buildHeaders(options.headers),
  };
  if (options.body !== undefined) init.body = options.body;

  const response = await fetch(API_BASE_URL + path, init);
  const text = await response.text();
  if (response.status < 200 || response.status > 299) {
    const body = parsedBody(text);
    // In a browser the user can sign in; the shell's token comes from a file.
    if (response.status === 401 && !isDesktopShell) reportSignInNeeded();
    throw new ApiError(response.status, errorMessage(body), body);
  }
  if (text.trim() === "") return undefined as T;
  return JSON.parse(text) as T;
}

/**
 * For operations whose caller goes on to use the answer as a record or list: an
 * answer without one must fail here, not later as a crash inside a screen.
 */
async function requestValue<T>(path: string, options: RequestOptions = {}, nullIsAnswer = false): Promise<T> {
  const value = await apiRequest<T | null | undefined>(path, options);
  if (value === undefined || (value === null && !nullIsAnswer)) {
    throw new Error(`The service sent no data for ${options.method ?? "GET"} ${path}`);
  }
  return value as T;
}

function jsonBody(value: object): string {
  // JSON.stringify leaves out members whose value is undefined, which is how a
  // member "without a value" stays off the wire.
  return JSON.stringify(value);
}

export interface ListingFilters {
  marketplace?: Marketplace;
  status?: ListingStatus;
  pwid?: string;
  limit?: number;
}

/** "/listings" with the truthy filters as a form-encoded query, always in the same key order. */
export function listingsPath(filters?: ListingFilters): string {
  const query = new URLSearchParams();
  if (filters) {
    if (filters.marketplace) query.append("marketplace", filters.marketplace);
    if (filters.status) query.append("status", filters.status);
    if (filters.pwid) query.append("pwid", filters.pwid);
    if (filters.limit) query.append("limit", String(filters.limit));
  }
  const encoded = query.toString();
  return encoded ? `/listings?${encoded}` : "/listings";
}

// Ids are the service's own opaque identifiers and go into the path as they are.
export const listingsApi = {
  getAll: (filters?: ListingFilters) => requestValue<Listing[]>(listingsPath(filters)),
  getById: (id: string) => requestValue<Listing>(`/listings/${id}`),
  getByListingId: (listingId: string) => requestValue<Listing>(`/listings/by-listing-id/${listingId}`),
  create: (listing: NewListing) => requestValue<Listing>("/listings", { method: "POST", body: jsonBody(listing) }),
  update: (id: string, changes: ListingChanges) =>
    requestValue<Listing>(`/listings/${id}`, { method: "PATCH", body: jsonBody(changes) }),
  delete: (id: string) => apiRequest<unknown>(`/listings/${id}`, { method: "DELETE" }),
  publish: (id: string) => requestValue<Listing>(`/listings/${id}/publish`, { method: "POST" }),
  markSold: (id: string, soldPrice: number, soldTo?: string) =>
    requestValue<SoldListing>(`/listings/${id}/sold`, { method: "POST", body: jsonBody({ soldPrice, soldTo }) }),
  /** The sale's own figures on a SOLD listing (409 for any other); the answer is the listing. */
  updateSale: (id: string, changes: SaleChanges) =>
    requestValue<Listing>(`/listings/${id}/sale`, { method: "PATCH", body: jsonBody(changes) }),
  end: (id: string) => requestValue<Listing>(`/listings/${id}/end`, { method: "POST" }),
  relist: (id: string) => requestValue<Listing>(`/listings/${id}/relist`, { method: "POST" }),
  updatePrice: (id: string, price: number, reason?: string) =>
    requestValue<Listing>(`/listings/${id}/price`, { method: "PATCH", body: jsonBody({ price, reason }) }),
  /** New drafts of the same item on each of `marketplaces`; all or none are created. */
  crossList: (id: string, marketplaces: readonly Marketplace[]) =>
    requestValue<Listing[]>(`/listings/${id}/cross-list`, { method: "POST", body: jsonBody({ marketplaces }) }),
  /** The listing's events, oldest first. */
  getHistory: (id: string) => requestValue<ListingEvent[]>(`/listings/${id}/history`),
  /** One action on up to 1,000 listings; each is applied on its own and answered in the order of `ids`. */
  batch: (request: BatchRequest) =>
    requestValue<BatchAnswer>("/listings/batch", { method: "POST", body: jsonBody(request) }),
  /** Creates or updates every row's listing, or none; a refusal names the bad rows (see ImportRefusal). */
  importListings: (listings: readonly ImportListing[]) =>
    requestValue<ImportAnswer>("/listings/import", { method: "POST", body: jsonBody({ listings }) }),
};

export type BatchAction = "publish" | "end" | "relist" | "delete" | "price";

export type BatchRequest = {
  action: BatchAction;
  ids: readonly string[];
  /** For "price": the new price, or `percent` to change each price by that much (-90 to 1000). */
  price?: number;
  percent?: number;
};

export type BatchResult = { id: string; status: number; message?: string; listing?: Listing };
export type BatchAnswer = { results: BatchResult[] };
/** A row of an import: a new listing, or, when its id (else its listingId) names a stored listing, the members to change there. */
export type ImportListing = NewListing & { id?: string; listingId?: string };

/** The import's counts and every row's listing as now stored, in row order. */
export type ImportAnswer = { created: number; updated: number; listings: Listing[] };

export const templatesApi = {
  getAll: () => requestValue<ListingTemplate[]>("/templates"),
  getById: (id: string) => requestValue<ListingTemplate>(`/templates/${id}`),
  getByMarketplace: (marketplace: Marketplace) =>
    requestValue<ListingTemplate[]>(`/templates/marketplace/${marketplace}`),
  create: (template: NewListingTemplate) =>
    requestValue<ListingTemplate>("/templates", { method: "POST", body: jsonBody(template) }),
  update: (id: string, changes: ListingTemplateChanges) =>
    requestValue<ListingTemplate>(`/templates/${id}`, { method: "PATCH", body: jsonBody(changes) }),
  delete: (id: string) => apiRequest<unknown>(`/templates/${id}`, { method: "DELETE" }),
  toggleActive: (id: string) => requestValue<ListingTemplate>(`/templates/${id}/toggle-active`, { method: "POST" }),
};

export const statsApi = {
  // The Dashboard draws a JSON null as an overview of zeros; only no body at all fails.
  getOverview: () => requestValue<OverviewStats | null>("/stats", {}, true),
  getByMarketplace: () => requestValue<MarketplaceMetrics[]>("/stats/marketplaces"),
  getByStatus: () => apiRequest<unknown>("/stats/status"),
  getRevenue: (days?: number) => requestValue<RevenuePoint[]>(days ? `/stats/revenue?days=${days}` : "/stats/revenue"),
  getSellThrough: () => requestValue<SellThroughEntry[]>("/stats/sell-through"),
  /**
   * The earnings of the sales of the last `days` days (today included), grouped. By item only the
   * five best and five worst sellers come back: the screen shows no more, and a store's every item
   * would be megabytes.
   */
  getProfit: (by: ProfitGrouping, days: number) =>
    requestValue<ProfitStats>(
      `/stats/profit?${new URLSearchParams({ by, days: String(days), ...(by === "item" ? { limit: "5" } : {}) })}`,
    ),
};

export const settingsApi = {
  get: () => requestValue<AppSettings>("/settings"),
  /** Stores every switch at once and completes with what the service stored. */
  save: (settings: AppSettings) => requestValue<AppSettings>("/settings", { method: "PUT", body: jsonBody(settings) }),
  /** Every marketplace's default fee, taken for a sale recorded without fees of its own. */
  getFees: () => requestValue<FeeRates>("/settings/fees"),
  /** Stores every marketplace's fee at once and completes with what the service stored. */
  saveFees: (rates: FeeRates) => requestValue<FeeRates>("/settings/fees", { method: "PUT", body: jsonBody(rates) }),
};

/** A pallet's path; its code is the seller's own text and may hold any character. */
const palletPath = (code: string) => `/pallets/${encodeURIComponent(code)}`;

export const palletsApi = {
  /** Every pallet, newest purchase first; codes that listings name without a record come too, unrecorded. */
  getAll: () => requestList<Pallet>("/pallets", "pallets"),
  /** The pallet with its items; 404 when neither a record nor any listing names the code. */
  get: (code: string) => requestValue<PalletDetails>(palletPath(code)),
  /** Records a pallet's cost; 409 when the code is recorded already. */
  create: (pallet: NewPallet) => requestValue<Pallet>("/pallets", { method: "POST", body: jsonBody(pallet) }),
  update: (code: string, changes: PalletChanges) =>
    requestValue<Pallet>(palletPath(code), { method: "PATCH", body: jsonBody(changes) }),
  /** Forgets the record; listings keep naming the code. The answer is the record as it was. */
  delete: (code: string) => apiRequest<unknown>(palletPath(code), { method: "DELETE" }),
};

/**
 * The list an answer holds under `member` ({"tasks": [...]}). A bare list is
 * taken as well, since a caller has no use for the wrapping; anything else
 * fails here rather than inside a screen.
 */
async function requestList<T>(path: string, member: string): Promise<T[]> {
  const answer = await requestValue<unknown>(path);
  const list = Array.isArray(answer) ? answer : (answer as Record<string, unknown>)[member];
  if (!Array.isArray(list)) throw new TypeError(`The service did not answer a list of ${member} for GET ${path}`);
  return list as T[];
}

// Ids of connections' work (operations, tasks, alerts) are the service's own
// and opaque, like a listing's; a marketplace is one of the codes.
export const connectionsApi = {
  /** One entry per marketplace, in the marketplaces' order. */
  getAll: () => requestList<MarketplaceConnection>("/connections", "connections"),
  /** Stores the seller's eBay keys; the answer names the page where the seller gives consent. */
  connectEbay: (credentials: EbayCredentials) =>
    requestValue<EbayConnectAnswer>("/connections/EBAY", { method: "PUT", body: jsonBody(credentials) }),
  /** The address eBay's consent page sent the browser to, which holds the consent's code. */
  consentEbay: (redirectUrl: string) =>
    requestValue<MarketplaceConnection>("/connections/EBAY/consent", { method: "POST", body: jsonBody({ redirectUrl }) }),
  connectShopify: (credentials: ShopifyCredentials) =>
    requestValue<MarketplaceConnection>("/connections/SHOPIFY", { method: "PUT", body: jsonBody(credentials) }),
  /** Starts a poll at once; the answer only says it started. */
  sync: (marketplace: Marketplace) =>
    requestValue<{ message?: string }>(`/connections/${marketplace}/sync`, { method: "POST" }),
  disconnect: (marketplace: Marketplace) =>
    requestValue<MarketplaceConnection>(`/connections/${marketplace}`, { method: "DELETE" }),
  /** eBay's category suggestions for a title, best first. */
  ebayCategories: (title: string) =>
    requestList<EbayCategory>(`/connections/EBAY/categories?${new URLSearchParams({ title })}`, "categories"),
  /** The item specifics a category requires. */
  ebaySpecifics: (categoryId: string) =>
    requestList<ItemSpecific>(`/connections/EBAY/categories/${encodeURIComponent(categoryId)}/specifics`, "specifics"),
};

export type OperationQuery = { states: readonly ("PENDING" | "FAILED" | "DONE")[]; listingId?: string };

export const operationsApi = {
  /** The remote steps in the given states, newest first. */
  getAll: ({ states, listingId }: OperationQuery) => {
    // The states go as one comma-separated value, as the service reads them.
    let path = `/operations?state=${states.join(",")}`;
    if (listingId !== undefined) path += `&listingId=${encodeURIComponent(listingId)}`;
    return requestList<SyncOperation>(path, "operations");
  },
  /** A FAILED step is tried again; the answer is the step, PENDING. */
  retry: (id: string) => requestValue<SyncOperation>(`/operations/${encodeURIComponent(id)}/retry`, { method: "POST" }),
};

export const tasksApi = {
  /** The open tasks, oldest first. */
  getAll: () => requestList<ManualTask>("/tasks", "tasks"),
  done: (id: string) => requestValue<ManualTask>(`/tasks/${encodeURIComponent(id)}/done`, { method: "POST" }),
};

export const alertsApi = {
  /** The alerts not yet dismissed, newest first. */
  getAll: () => requestList<SyncAlert>("/alerts", "alerts"),
  dismiss: (id: string) => apiRequest<unknown>(`/alerts/${encodeURIComponent(id)}/dismiss`, { method: "POST" }),
};

/** The service's answer to an upload: the stored photo, named by the path a listing's photoUrls holds. */
export type UploadedPhoto = { id: string; url: string; width: number; height: number; bytes: number };

/** The image types the service stores. */
export const PHOTO_TYPES = ["image/jpeg", "image/png", "image/webp", "image/heic"] as const;

/** How much of an upload has been sent: bytes so far and in all. */
export type UploadProgress = { sent: number; total: number };

/**
 * The type an upload is sent as. Some systems give a HEIC file no type at all;
 * its name then says what it is, and the service judges the bytes anyway.
 */
function photoType(file: File | Blob): string {
  if (file.type !== "") return file.type;
  const name = "name" in file ? file.name.toLowerCase() : "";
  if (name.endsWith(".png")) return "image/png";
  if (name.endsWith(".webp")) return "image/webp";
  if (name.endsWith(".heic") || name.endsWith(".heif")) return "image/heic";
  return "image/jpeg";
}

/**
 * Stores one image and completes with the stored photo. It goes by
 * XMLHttpRequest rather than fetch because only that reports how far the body
 * has been sent, which is what a photo's progress bar shows. A refusal is an
 * ApiError with the service's own message, as for every other request.
 */
export function uploadPhoto(file: File | Blob, onProgress?: (progress: UploadProgress) => void): Promise<UploadedPhoto> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("POST", `${API_BASE_URL}/photos`);
    const headers = buildHeaders({ "Content-Type": photoType(file) });
    for (const [name, value] of Object.entries(headers)) request.setRequestHeader(name, value);
    if (onProgress) {
      request.upload.addEventListener("progress", (event) => {
        onProgress({ sent: event.loaded, total: event.lengthComputable ? event.total : file.size });
      });
    }
    request.addEventListener("load", () => {
      const text = typeof request.responseText === "string" ? request.responseText : "";
      if (request.status < 200 || request.status > 299) {
        const body = parsedBody(text);
        if (request.status === 401 && !isDesktopShell) reportSignInNeeded();
        reject(new ApiError(request.status, errorMessage(body), body));
        return;
      }
      const photo = parsedBody(text) as UploadedPhoto | undefined;
      if (photo === undefined || photo === null || typeof photo.url !== "string") {
        reject(new Error("The service sent no data for POST /photos"));
        return;
      }
      resolve(photo);
    });
    request.addEventListener("error", () => reject(new TypeError("Failed to fetch")));
    request.addEventListener("abort", () => reject(new TypeError("The upload was stopped")));
    request.send(file);
  });
}
