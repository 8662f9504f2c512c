import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ApiError,
  alertsApi,
  apiRequest,
  connectionsApi,
  listingsApi,
  listingsPath,
  operationsApi,
  palletsApi,
  settingsApi,
  statsApi,
  tasksApi,
  templatesApi,
} from "./client";

type Call = { url: string; method: string; headers: Record<string, string>; body: string | undefined };

let calls: Call[];
let answer: () => Response;

beforeEach(() => {
  calls = [];
  answer = () => json({});
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({
        url,
        method: init.method ?? "GET",
        headers: init.headers as Record<string, string>,
        body: init.body as string | undefined,
      });
      return answer();
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

function json(value: unknown, status = 200): Response {
  return new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });
}

const lastCall = () => calls[calls.length - 1];

const SETTINGS = {
  notifications: { newSale: true, priceChange: false, lowStock: false, dailyReport: true, weeklyReport: true },
  automation: { autoRelist: true, autoPriceReduction: false, crossPost: true, inventorySync: true },
};

describe("operations", () => {
  // Each operation against the request it must send (outside the shell, base "/api").
  const cases: [string, () => Promise<unknown>, string, string, unknown][] = [
    ["listings getAll", () => listingsApi.getAll(), "GET", "/api/listings", undefined],
    ["listings getById", () => listingsApi.getById("42"), "GET", "/api/listings/42", undefined],
    ["listings getByListingId", () => listingsApi.getByListingId("LS-20260209-0001"), "GET", "/api/listings/by-listing-id/LS-20260209-0001", undefined],
    ["listings create", () => listingsApi.create({ pwid: "PWID000000001", marketplace: "EBAY", title: "Lamp", price: 20, condition: "NEW", views: undefined }), "POST", "/api/listings", { pwid: "PWID000000001", marketplace: "EBAY", title: "Lamp", price: 20, condition: "NEW" }],
    ["listings update", () => listingsApi.update("7", { price: 18 }), "PATCH", "/api/listings/7", { price: 18 }],
    ["listings delete", () => listingsApi.delete("7"), "DELETE", "/api/listings/7", undefined],
    ["listings publish", () => listingsApi.publish("7"), "POST", "/api/listings/7/publish", undefined],
    ["listings markSold without buyer", () => listingsApi.markSold("7", 249), "POST", "/api/listings/7/sold", { soldPrice: 249 }],
    ["listings markSold with buyer", () => listingsApi.markSold("7", 249, "Ada"), "POST", "/api/listings/7/sold", { soldPrice: 249, soldTo: "Ada" }],
    ["listings end", () => listingsApi.end("7"), "POST", "/api/listings/7/end", undefined],
    ["listings relist", () => listingsApi.relist("7"), "POST", "/api/listings/7/relist", undefined],
    ["listings updatePrice without reason", () => listingsApi.updatePrice("7", 15.5), "PATCH", "/api/listings/7/price", { price: 15.5 }],
    ["listings updatePrice with reason", () => listingsApi.updatePrice("7", 15.5, "slow"), "PATCH", "/api/listings/7/price", { price: 15.5, reason: "slow" }],
    ["listings crossList", () => listingsApi.crossList("7", ["AMAZON", "MERCARI"]), "POST", "/api/listings/7/cross-list", { marketplaces: ["AMAZON", "MERCARI"] }],
    ["listings getHistory", () => listingsApi.getHistory("7"), "GET", "/api/listings/7/history", undefined],
    ["settings get", () => settingsApi.get(), "GET", "/api/settings", undefined],
    ["settings save", () => settingsApi.save(SETTINGS), "PUT", "/api/settings", SETTINGS],
    ["templates getAll", () => templatesApi.getAll(), "GET", "/api/templates", undefined],
    ["templates getById", () => templatesApi.getById("3"), "GET", "/api/templates/3", undefined],
    ["templates getByMarketplace", () => templatesApi.getByMarketplace("MERCARI"), "GET", "/api/templates/marketplace/MERCARI", undefined],
    ["templates create", () => templatesApi.create({ name: "T", marketplace: "EBAY", titleTemplate: "{{brand}}", descriptionTemplate: "d", isActive: true }), "POST", "/api/templates", { name: "T", marketplace: "EBAY", titleTemplate: "{{brand}}", descriptionTemplate: "d", isActive: true }],
    ["templates update", () => templatesApi.update("3", { name: "U" }), "PATCH", "/api/templates/3", { name: "U" }],
    ["templates delete", () => templatesApi.delete("3"), "DELETE", "/api/templates/3", undefined],
    ["templates toggleActive", () => templatesApi.toggleActive("3"), "POST", "/api/templates/3/toggle-active", undefined],
    ["stats getOverview", () => statsApi.getOverview(), "GET", "/api/stats", undefined],
    ["stats getByMarketplace", () => statsApi.getByMarketplace(), "GET", "/api/stats/marketplaces", undefined],
    ["stats getByStatus", () => statsApi.getByStatus(), "GET", "/api/stats/status", undefined],
    ["stats getRevenue 30", () => statsApi.getRevenue(30), "GET", "/api/stats/revenue?days=30", undefined],
    ["stats getRevenue without days", () => statsApi.getRevenue(), "GET", "/api/stats/revenue", undefined],
    ["stats getRevenue 0", () => statsApi.getRevenue(0), "GET", "/api/stats/revenue", undefined],
    ["stats getSellThrough", () => statsApi.getSellThrough(), "GET", "/api/stats/sell-through", undefined],
    ["an id holding / and ? goes in unescaped", () => listingsApi.getById("a/b?c=1"), "GET", "/api/listings/a/b?c=1", undefined],
    ["listings update sets and removes the category", () => listingsApi.update("7", { categoryId: "9355", itemSpecifics: null }), "PATCH", "/api/listings/7", { categoryId: "9355", itemSpecifics: null }],
  ];

  it.each(cases)("%s", async (_name, call, method, url, body) => {
    await call();
    expect(calls).toHaveLength(1);
    expect(lastCall()).toMatchObject({ method, url });
    expect(lastCall().headers).toEqual({ "Content-Type": "application/json" });
    if (body === undefined) expect(lastCall().body).toBeUndefined();
    else expect(JSON.parse(lastCall().body!)).toEqual(body);
  });

  // The connections' operations; their lists come wrapped, so each answer is the wrapping the service sends.
  const EBAY_KEYS = { environment: "sandbox", clientId: "app-1", clientSecret: "cert-1", ruName: "Fern-App-1", postalCode: "97201" } as const;
  const syncCases: [string, () => Promise<unknown>, string, string, unknown, unknown][] = [
    ["connections getAll", () => connectionsApi.getAll(), "GET", "/api/connections", undefined, []],
    ["connect eBay", () => connectionsApi.connectEbay(EBAY_KEYS), "PUT", "/api/connections/EBAY", EBAY_KEYS, {}],
    ["eBay consent", () => connectionsApi.consentEbay("https://fern.example/accepted?code=v%5E1&state=s1"), "POST", "/api/connections/EBAY/consent", { redirectUrl: "https://fern.example/accepted?code=v%5E1&state=s1" }, {}],
    ["connect Shopify with a token", () => connectionsApi.connectShopify({ shop: "fern.shop.example", accessToken: "shpat_1" }), "PUT", "/api/connections/SHOPIFY", { shop: "fern.shop.example", accessToken: "shpat_1" }, {}],
    ["sync now", () => connectionsApi.sync("SHOPIFY"), "POST", "/api/connections/SHOPIFY/sync", undefined, { message: "Sync started" }],
    ["disconnect", () => connectionsApi.disconnect("EBAY"), "DELETE", "/api/connections/EBAY", undefined, {}],
    ["eBay categories for a title", () => connectionsApi.ebayCategories("iPhone 12 & case"), "GET", "/api/connections/EBAY/categories?title=iPhone+12+%26+case", undefined, { categories: [] }],
    ["a category's specifics", () => connectionsApi.ebaySpecifics("9355"), "GET", "/api/connections/EBAY/categories/9355/specifics", undefined, { specifics: [] }],
    ["pending and failed operations", () => operationsApi.getAll({ states: ["PENDING", "FAILED"] }), "GET", "/api/operations?state=PENDING,FAILED", undefined, { operations: [] }],
    ["a listing's failed operations", () => operationsApi.getAll({ states: ["FAILED"], listingId: "7" }), "GET", "/api/operations?state=FAILED&listingId=7", undefined, { operations: [] }],
    ["retry", () => operationsApi.retry("31"), "POST", "/api/operations/31/retry", undefined, {}],
    ["tasks", () => tasksApi.getAll(), "GET", "/api/tasks", undefined, { tasks: [] }],
    ["task done", () => tasksApi.done("4"), "POST", "/api/tasks/4/done", undefined, {}],
    ["alerts", () => alertsApi.getAll(), "GET", "/api/alerts", undefined, { alerts: [] }],
    ["dismiss an alert", () => alertsApi.dismiss("2"), "POST", "/api/alerts/2/dismiss", undefined, {}],
  ];

  // Costs, sales and pallets. A pallet's code is the seller's own text, so it is escaped in the path.
  const FEES = { EBAY: { percent: 13.25, fixed: 0.3 }, AMAZON: { percent: 15, fixed: 0 } };
  const costCases: [string, () => Promise<unknown>, string, string, unknown, unknown][] = [
    ["a sale's figures", () => listingsApi.updateSale("7", { soldTo: null, soldAt: "2026-12-02", fees: 2.5, shippingCost: 4 }), "PATCH", "/api/listings/7/sale", { soldTo: null, soldAt: "2026-12-02", fees: 2.5, shippingCost: 4 }, {}],
    ["fee rates", () => settingsApi.getFees(), "GET", "/api/settings/fees", undefined, FEES],
    ["save fee rates", () => settingsApi.saveFees(FEES), "PUT", "/api/settings/fees", FEES, FEES],
    ["profit by pallet", () => statsApi.getProfit("pallet", 90), "GET", "/api/stats/profit?by=pallet&days=90", undefined, {}],
    ["the best and worst sellers", () => statsApi.getProfit("item", 30), "GET", "/api/stats/profit?by=item&days=30&limit=5", undefined, {}],
    ["pallets", () => palletsApi.getAll(), "GET", "/api/pallets", undefined, { pallets: [] }],
    ["a pallet", () => palletsApi.get("PAL-7"), "GET", "/api/pallets/PAL-7", undefined, {}],
    ["a pallet whose code holds / ? # and a space", () => palletsApi.get("A/B ?#1"), "GET", "/api/pallets/A%2FB%20%3F%231", undefined, {}],
    ["record a pallet", () => palletsApi.create({ code: "PAL-7", totalCost: 420, split: "BY_PRICE" }), "POST", "/api/pallets", { code: "PAL-7", totalCost: 420, split: "BY_PRICE" }, {}],
    ["change a pallet", () => palletsApi.update("PAL-7", { supplier: null, totalCost: 400 }), "PATCH", "/api/pallets/PAL-7", { supplier: null, totalCost: 400 }, {}],
    ["delete a pallet", () => palletsApi.delete("PAL-7"), "DELETE", "/api/pallets/PAL-7", undefined, {}],
  ];

  it.each(costCases)("%s", async (_name, call, method, url, body, reply) => {
    answer = () => json(reply);
    await call();
    expect(lastCall()).toMatchObject({ method, url });
    if (body === undefined) expect(lastCall().body).toBeUndefined();
    else expect(JSON.parse(lastCall().body!)).toEqual(body);
  });

  it.each(syncCases)("%s", async (_name, call, method, url, body, reply) => {
    answer = () => json(reply);
    await call();
    expect(lastCall()).toMatchObject({ method, url });
    if (body === undefined) expect(lastCall().body).toBeUndefined();
    else expect(JSON.parse(lastCall().body!)).toEqual(body);
  });

  it.each([
    ["wrapped", { tasks: [{ id: "4" }] }, [{ id: "4" }]],
    ["bare", [{ id: "4" }], [{ id: "4" }]],
  ])("takes a %s list", async (_name, reply, list) => {
    answer = () => json(reply);
    await expect(tasksApi.getAll()).resolves.toEqual(list);
  });

  it.each([
    ["a record without the list", { task: [] }],
    ["the list under another name", { alerts: [] }],
    ["text", "tasks"],
    ["null", null],
  ])("fails a list answered as %s", async (_name, reply) => {
    answer = () => json(reply);
    await expect(tasksApi.getAll()).rejects.toThrow(/list of tasks|no data/);
  });

  it("writes a price that is not a finite number as null", async () => {
    await listingsApi.markSold("7", Number.NaN);
    expect(lastCall().body).toBe('{"soldPrice":null}');
  });

  it("completes with the parsed answer", async () => {
    answer = () => json([{ id: "1", title: "Lamp" }]);
    await expect(listingsApi.getAll()).resolves.toEqual([{ id: "1", title: "Lamp" }]);
  });
});

describe("listings query", () => {
  it.each([
    ["no filters", undefined, "/listings"],
    ["an empty filter object", {}, "/listings"],
    ["status and limit", { status: "ACTIVE", limit: 50 }, "/listings?status=ACTIVE&limit=50"],
    ["limit 0 and an empty marketplace", { marketplace: "", limit: 0, status: "SOLD" }, "/listings?status=SOLD"],
    ["members in any order", { limit: 5, pwid: "PWID000000001", status: "DRAFT", marketplace: "EBAY" }, "/listings?marketplace=EBAY&status=DRAFT&pwid=PWID000000001&limit=5"],
    ["form encoding of values", { pwid: "a b&c=d/é" }, "/listings?pwid=a+b%26c%3Dd%2F%C3%A9"],
  ] as const)("%s", (_name, filters, path) => {
    expect(listingsPath(filters as never)).toBe(path);
  });
});

describe("failures", () => {
  it.each([
    ["a JSON message", () => json({ message: "Listing not found" }, 404), 404, "Listing not found"],
    ["an HTML page", () => new Response("<html><body>Bad gateway</body></html>", { status: 502 }), 502, "Request failed"],
    ["an empty body", () => new Response(null, { status: 500 }), 500, "Request failed"],
    ["JSON without message", () => json({ error: "nope" }, 400), 400, "Request failed"],
    ["an empty message", () => json({ message: "" }, 409), 409, "Request failed"],
    ["a message that is not text", () => json({ message: 42 }, 400), 400, "Request failed"],
    ["a redirect status that was not followed", () => new Response(null, { status: 304 }), 304, "Request failed"],
  ])("%s fails with ApiError", async (_name, reply, status, message) => {
    answer = reply;
    const error = await apiRequest("/stats").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ name: "ApiError", status, message });
  });

  it("passes a transport failure through unchanged", async () => {
    const down = new TypeError("Failed to fetch");
    vi.mocked(fetch).mockRejectedValueOnce(down);
    await expect(listingsApi.getAll()).rejects.toBe(down);
  });

  it("fails with a parse error, not ApiError, on a success body that is not JSON", async () => {
    answer = () => new Response("<html>", { status: 200 });
    const error = await apiRequest("/stats").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SyntaxError);
  });

  it("completes without a value on a success with an empty body", async () => {
    answer = () => new Response(null, { status: 204 });
    await expect(listingsApi.delete("7")).resolves.toBeUndefined();
    await expect(templatesApi.delete("3")).resolves.toBeUndefined();
  });

  it.each([
    ["an empty body", () => new Response(null, { status: 204 })],
    ["null", () => json(null)],
  ])("fails an operation that needs a record when the answer is %s", async (_name, reply) => {
    answer = reply;
    await expect(templatesApi.toggleActive("3")).rejects.toThrow(/no data/);
    await expect(listingsApi.markSold("7", 10)).rejects.toThrow(/no data/);
    // The life-cycle answers replace the record on screen, so they need one too.
    await expect(listingsApi.publish("7")).rejects.toThrow(/no data/);
    await expect(listingsApi.updatePrice("7", 10)).rejects.toThrow(/no data/);
  });

  it("hands the Dashboard a JSON null overview, but fails an empty one", async () => {
    answer = () => json(null);
    await expect(statsApi.getOverview()).resolves.toBeNull();
    answer = () => new Response(null, { status: 204 });
    await expect(statsApi.getOverview()).rejects.toThrow(/no data/);
  });
});

describe("request headers", () => {
  it("lets a caller's header replace the default of the same name, whatever its case", async () => {
    await apiRequest("/stats", { headers: { "content-type": "text/plain", "X-Trace": "1" } });
    expect(lastCall().headers).toEqual({ "content-type": "text/plain", "X-Trace": "1" });
  });
});

describe("base address", () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__DESKTOP_SHELL__;
  });

  it("is /api on the page's own origin in a browser", async () => {
    vi.resetModules();
    const client = await import("./client");
    expect(client.isDesktopShell).toBe(false);
    expect(client.API_BASE_URL).toBe("/api");
  });

  it("is the configured service origin with /pwise inside the desktop shell", async () => {
    (globalThis as Record<string, unknown>).__DESKTOP_SHELL__ = {};
    vi.resetModules();
    const client = await import("./client");
    expect(client.isDesktopShell).toBe(true);
    expect(client.API_BASE_URL).toBe(`${__PW_SERVICE_ORIGIN__}/pwise`);
    await client.listingsApi.getById("42");
    expect(lastCall().url).toBe(`${__PW_SERVICE_ORIGIN__}/pwise/listings/42`);
  });
});

describe("access token", () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>).__DESKTOP_SHELL__;
    sessionStorage.clear();
  });

  const cases: [string, () => void, Record<string, string>][] = [
    ["no token: no credentials at all", () => {}, { "Content-Type": "application/json" }],
    [
      "in a browser, the token kept for the session",
      () => sessionStorage.setItem("parcelwise.serviceToken", "tok-session-0123456789"),
      { "Content-Type": "application/json", Authorization: "Bearer tok-session-0123456789" },
    ],
    [
      "inside the shell, the shell's token, before any kept in the session",
      () => {
        (globalThis as Record<string, unknown>).__DESKTOP_SHELL__ = Object.freeze({ serviceToken: "tok-shell-0123456789" });
        sessionStorage.setItem("parcelwise.serviceToken", "tok-session-0123456789");
      },
      { "Content-Type": "application/json", Authorization: "Bearer tok-shell-0123456789" },
    ],
    [
      "inside the shell without a token file",
      () => {
        (globalThis as Record<string, unknown>).__DESKTOP_SHELL__ = Object.freeze({});
      },
      { "Content-Type": "application/json" },
    ],
  ];
  it.each(cases)("%s", async (_name, arrange, headers) => {
    arrange();
    vi.resetModules();
    const client = await import("./client");
    await client.statsApi.getOverview();
    expect(lastCall().headers).toEqual(headers);
  });

  it("asks for sign-in on a 401 in a browser, never inside the shell", async () => {
    answer = () => json({ message: "This service needs an access token" }, 401);
    for (const inShell of [false, true]) {
      if (inShell) (globalThis as Record<string, unknown>).__DESKTOP_SHELL__ = Object.freeze({});
      vi.resetModules();
      const client = await import("./client");
      const tokens = await import("./serviceToken");
      const asked = vi.fn();
      const stop = tokens.onSignInNeeded(asked);
      await expect(client.statsApi.getOverview()).rejects.toMatchObject({ name: "ApiError", status: 401 });
      stop();
      expect(asked).toHaveBeenCalledTimes(inShell ? 0 : 1);
    }
  });
});
