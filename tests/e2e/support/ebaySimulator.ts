import { spawn, type ChildProcess } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";
import { test as base } from "@playwright/test";
import { buildDir } from "./paths";
import { startService, type RunningService } from "./service";

/**
 * The local eBay simulator (tests/simulators/ebay) as a program of its own,
 * and a service that talks to it instead of eBay. No test here ever reaches a
 * real eBay host: the service is started with --marketplace-endpoint pointing
 * every eBay API at the simulator on loopback.
 */

export const simulatorBinary = path.join(buildDir, "tests", "simulators", "ebay", "pw-ebay-simulator");

/** The seller account the simulator holds from the start: its developer keys and its name. */
export const SIM_ACCOUNT = {
  clientId: "pw-sim-app",
  clientSecret: "pw-sim-secret",
  ruName: "pw-sim-runame",
  username: "pw_sim_seller",
} as const;

/**
 * How often the service polls eBay for sales in these suites. Short, so that a
 * sale shows within seconds; waits for a poll allow a few intervals, since the
 * machines are shared.
 */
export const POLL_SECONDS = 2;
export const A_FEW_POLLS_MS = POLL_SECONDS * 1000 * 5;

export type EbayFault = {
  kind: "SERVER_ERROR" | "TOO_MANY_REQUESTS" | "DROP_ANSWER" | "LATE_ANSWER" | "DELAY";
  method?: string;
  /** e.g. "/sell/inventory/v1/offer/"; absent: every path. */
  pathPrefix?: string;
  /** How many matching requests it hits (default 1). */
  count?: number;
  retryAfterSeconds?: number;
  delayMs?: number;
};

/** An order placed by a buyer: the listing named by the seller's SKU or by eBay's listing id. */
export type EbayOrderRequest = { sku?: string; listingId?: string; buyer?: string; price?: string };
export type EbayCreatedOrder = { orderId: string; lineItemId: string; listingId: string };

export type EbayOffer = {
  account: string;
  offerId: string;
  sku: string;
  marketplaceId: string;
  format: string;
  status: "UNPUBLISHED" | "PUBLISHED";
  price: string | null;
  currency: string | null;
  availableQuantity: number | null;
  categoryId: string;
  bestOfferEnabled: boolean;
  listingId: string | null;
  listingStatus: string | null;
  soldQuantity: number;
};

export type EbayInventoryItem = {
  account: string;
  sku: string;
  condition: string;
  title: string;
  quantity: number | null;
  imageUrls: string[];
  aspects: Record<string, string[]>;
};

export type EbayState = {
  offers: EbayOffer[];
  inventoryItems: EbayInventoryItem[];
  orders: { orderId: string; listingId: string; sku: string; buyer: string; price: string }[];
  images: { imageId: string; imageUrl: string; contentType: string; bytes: number }[];
  /** Requests per eBay operation ("publishOffer", "withdrawOffer", "getOrders", ...). */
  operations: Record<string, { requests: number; applied: number }>;
};

export type EbaySimulator = {
  /** e.g. http://127.0.0.1:41234: what --marketplace-endpoint EBAY= takes. */
  origin: string;
  /** A fresh authorization code, as a browser consenting on the consent page would get. */
  consentCode(clientId?: string): Promise<string>;
  createOrder(order: EbayOrderRequest): Promise<EbayCreatedOrder>;
  addFault(fault: EbayFault): Promise<void>;
  clearFaults(): Promise<void>;
  state(): Promise<EbayState>;
  /** The offer of one SKU, or undefined while eBay has none. */
  offer(sku: string): Promise<EbayOffer | undefined>;
  inventoryItem(sku: string): Promise<EbayInventoryItem | undefined>;
  stop(): Promise<void>;
};

/** The SKU the service gives a listing on eBay. */
export const skuOf = (listingId: string) => `PW-${listingId}`;

async function control<T>(origin: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${origin}/control/${path}`, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`the eBay simulator refused ${method} /control/${path} (${response.status}): ${text}`);
  return (text === "" ? undefined : JSON.parse(text)) as T;
}

function stopProcess(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

/** Starts the simulator on a free loopback port; resolves once it says where it listens. */
export async function startEbaySimulator(): Promise<EbaySimulator> {
  const child = spawn(simulatorBinary, ["--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const origin = await new Promise<string>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const onExit = (code: number | null) => reject(new Error(`pw-ebay-simulator exited with ${code} before listening`));
    child.once("exit", onExit);
    child.once("error", reject);
    lines.on("line", (line) => {
      const match = /listening on (http:\/\/\S+)/.exec(line);
      if (match) {
        child.off("exit", onExit);
        resolve(match[1] as string);
      }
    });
  });

  const state = () => control<EbayState>(origin, "GET", "state");
  return {
    origin,
    consentCode: async (clientId = SIM_ACCOUNT.clientId) =>
      (await control<{ code: string }>(origin, "POST", "consent", { clientId })).code,
    createOrder: (order) => control<EbayCreatedOrder>(origin, "POST", "orders", order),
    addFault: async (fault) => void (await control(origin, "POST", "faults", fault)),
    clearFaults: async () => void (await control(origin, "DELETE", "faults")),
    state,
    offer: async (sku) => (await state()).offers.find((offer) => offer.sku === sku),
    inventoryItem: async (sku) => (await state()).inventoryItems.find((item) => item.sku === sku),
    stop: () => stopProcess(child),
  };
}

async function serviceCall<T>(origin: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(`${origin}/api${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`the service refused ${method} ${path} (${response.status}): ${text}`);
  return JSON.parse(text) as T;
}

/**
 * Connects the service to the simulator's default seller as the Connect eBay
 * dialog does, for tests about what comes after: the keys, then the consent
 * page followed to where it lands, then that address. The postal code gives
 * the account (which has no inventory location) a place to ship from.
 */
export async function connectEbay(serviceOrigin: string, options: { postalCode?: string } = {}): Promise<void> {
  const entry = await serviceCall<{ consentUrl: string }>(serviceOrigin, "PUT", "/connections/EBAY", {
    environment: "sandbox",
    clientId: SIM_ACCOUNT.clientId,
    clientSecret: SIM_ACCOUNT.clientSecret,
    ruName: SIM_ACCOUNT.ruName,
    postalCode: options.postalCode ?? "97201",
  });
  const landed = await fetch(entry.consentUrl);
  if (!landed.ok) throw new Error(`the consent page answered ${landed.status}: ${await landed.text()}`);
  const connected = await serviceCall<{ status: string }>(serviceOrigin, "POST", "/connections/EBAY/consent", {
    redirectUrl: landed.url,
  });
  if (connected.status !== "CONNECTED") throw new Error(`eBay is ${connected.status} after the consent`);
}

type EbayFixtures = {
  /** The store the test's service starts with: "none" (empty) unless the test needs the demo data. */
  seed: "demo" | "none";
  simulator: EbaySimulator;
  /** A service of the test's own, its eBay connector sent to `simulator`, polling every POLL_SECONDS. */
  ebayService: RunningService;
};

/**
 * Tests against the simulator: each test gets a simulator and a service of
 * its own (a fresh store and a fresh eBay), so that no test sees another's
 * offers, orders or faults; both start in well under a second. The page's
 * baseURL is that service.
 */
export const test = base.extend<EbayFixtures>({
  seed: ["none", { option: true }],
  simulator: async ({}, use) => {
    const simulator = await startEbaySimulator();
    await use(simulator);
    await simulator.stop();
  },
  ebayService: async ({ simulator, seed }, use) => {
    const service = await startService({
      seed,
      args: ["--marketplace-endpoint", `EBAY=${simulator.origin}`, "--poll-seconds", String(POLL_SECONDS)],
    });
    await use(service);
    await service.stop();
  },
  baseURL: async ({ ebayService }, use) => use(ebayService.origin),
});

export { expect } from "@playwright/test";
