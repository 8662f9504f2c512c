import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { AppSettings } from "../../api/records";
import { defaultSettings } from "./settingsDefaults";
import { SettingsPage } from "./SettingsPage";

type Call = { method: string; path: string; body?: unknown };

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const down = () => Promise.reject(new TypeError("Failed to fetch"));

/** The settings store as the page sees it through fetch; `answer` may replace any reply. */
function fakeService(answer?: (call: Call) => Response | Promise<Response> | undefined) {
  let stored: AppSettings = defaultSettings();
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call: Call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
      if (typeof init?.body === "string") call.body = JSON.parse(init.body);
      calls.push(call);
      const replaced = answer?.(call);
      if (replaced) return replaced;
      // A service from before the connections: the cards show their samples.
      if (call.path.startsWith("/connections")) return json({ message: "Not found" }, 404);
      if (call.method === "PUT") stored = call.body as AppSettings;
      return json(stored);
    }),
  );
  return { calls, stored: () => stored };
}

let info: Mock;
let errors: Mock;
beforeEach(() => {
  info = vi.spyOn(console, "info").mockImplementation(() => {}) as unknown as Mock;
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function showSettings() {
  const view = render(<SettingsPage />, { wrapper: MemoryRouter });
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading settings" })).toBeNull());
  return view;
}

const switches = () => screen.getAllByRole("switch").map((s) => s.getAttribute("aria-checked") === "true");
const saveButton = () => screen.getByRole("button", { name: /Save Changes|Saving\.\.\.|Saved!/ });

function summary(): string[] {
  return ["Connected", "Notifications", "Automation"].map(
    (caption) => screen.getByText(caption, { selector: "p" }).nextElementSibling?.textContent ?? "",
  );
}

const connectionCard = (marketplace: string) => screen.getByTestId(`connection-${marketplace}`);

/** A service with the connections: eBay connected, every other marketplace not. */
const LIVE_CONNECTIONS = ["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"].map((marketplace) => ({
  marketplace,
  kind: marketplace === "EBAY" || marketplace === "SHOPIFY" ? "API" : "MANUAL",
  status: marketplace === "EBAY" ? "CONNECTED" : "NOT_CONNECTED",
  pendingOperations: 0,
  failedOperations: 0,
}));
const liveConnections = (call: Call) => (call.path === "/connections" ? json({ connections: LIVE_CONNECTIONS }) : undefined);

describe("settings screen", () => {
  beforeEach(() => void fakeService());

  it("starts from the defaults and counts the switches as they change", async () => {
    await showSettings();
    expect(summary()).toEqual(["3 / 6", "4 active", "3 enabled"]);
    const user = userEvent.setup();

    const lowStock = screen.getByRole("switch", { name: "Low Stock Alerts" });
    expect(lowStock).toHaveAttribute("aria-checked", "false");
    await user.click(lowStock);
    expect(lowStock).toHaveAttribute("aria-checked", "true");
    expect(summary()).toEqual(["3 / 6", "5 active", "3 enabled"]);

    await user.click(screen.getByRole("switch", { name: "Auto-Relist" }));
    expect(summary()).toEqual(["3 / 6", "5 active", "2 enabled"]);
    // The other switches of each group keep their values.
    expect(screen.getAllByRole("switch").map((s) => s.getAttribute("aria-checked"))).toEqual([
      ...["true", "true", "true", "true", "true"],
      ...["false", "false", "true", "true"],
    ]);
  });

  it("drops unsaved changes when shown again", async () => {
    const first = await showSettings();
    await userEvent.click(screen.getByRole("switch", { name: "New Sale Alerts" }));
    expect(summary()[1]).toBe("3 active");
    first.unmount();
    await showSettings();
    expect(summary()).toEqual(["3 / 6", "4 active", "3 enabled"]);
  });

  it("shows the connections as given", async () => {
    await showSettings();
    expect(connectionCard("EBAY")).toHaveTextContent("eBayfernhollow_electronics - Last synced 2 hours ago");
    expect(connectionCard("MERCARI")).toHaveTextContent("@fernhollow_deals - Last synced 30 min ago");
    expect(connectionCard("WHATNOT")).toHaveTextContent("WhatnotNot connected");
    expect(screen.queryByTestId("connection-OTHER")).toBeNull();
    expect(within(connectionCard("SHOPIFY")).getByRole("button", { name: "Connect" })).toBeInTheDocument();
  });

  it("only logs Connect and Sync", async () => {
    await showSettings();
    const user = userEvent.setup();
    await user.click(within(connectionCard("WHATNOT")).getByRole("button", { name: "Connect" }));
    await user.click(within(connectionCard("AMAZON")).getByRole("button", { name: "Sync Amazon" }));
    expect(info.mock.calls).toEqual([
      ["Connect to:", "WHATNOT"],
      ["Sync:", "AMAZON"],
    ]);
    expect(summary()[0]).toBe("3 / 6");
  });

  it.each([
    [true, [["Disconnect from:", "EBAY"]]],
    [false, []],
  ])("asks before disconnecting (answer %s) and stays connected", async (answer, logged) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    await showSettings();
    await userEvent.click(within(connectionCard("EBAY")).getByRole("button", { name: "Disconnect" }));
    expect(confirm).toHaveBeenCalledWith("Disconnect from eBay?");
    expect(info.mock.calls).toEqual(logged);
    expect(connectionCard("EBAY")).toHaveTextContent("Last synced 2 hours ago");
  });

  it("shows a masked key, never a real one", async () => {
    await showSettings();
    expect(screen.getByTestId("api-key").textContent).toBe("pw_live_xxxxxxxxxxxxxxxxxxxx");
  });
});

describe("stored settings", () => {
  const stored: AppSettings = {
    notifications: { newSale: false, priceChange: true, lowStock: true, dailyReport: false, weeklyReport: false },
    automation: { autoRelist: false, autoPriceReduction: true, crossPost: false, inventorySync: false },
  };

  it("shows what the service stored, without the notice", async () => {
    fakeService((call) => liveConnections(call) ?? (call.method === "GET" ? json(stored) : undefined));
    render(<SettingsPage />, { wrapper: MemoryRouter });
    expect(screen.getByRole("status", { name: "Loading settings" })).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
    await waitFor(() => expect(screen.queryByRole("status", { name: "Loading settings" })).toBeNull());
    expect(switches()).toEqual([false, true, true, false, false, false, true, false, false]);
    expect(summary()).toEqual(["1 / 7", "2 active", "1 enabled"]);
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it.each([
    ["the service cannot be reached", () => down()],
    ["the answer is not the settings", () => json({ notifications: { newSale: "yes" } })],
  ])("shows the defaults and the notice when %s", async (_, reply) => {
    fakeService(reply);
    await showSettings();
    expect(summary()).toEqual(["3 / 6", "4 active", "3 enabled"]);
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to load settings:", expect.any(Error));
  });

  it("saves every switch: saving while the request runs, saved only once the service confirmed", async () => {
    let confirm!: () => void;
    const { calls } = fakeService((call) =>
      call.method === "PUT" ? new Promise<Response>((resolve) => (confirm = () => resolve(json(call.body)))) : undefined,
    );
    await showSettings();
    const user = userEvent.setup();
    await user.click(screen.getByRole("switch", { name: "Inventory Sync" }));
    await user.click(screen.getByRole("switch", { name: "Low Stock Alerts" }));
    await user.click(saveButton());

    expect(saveButton()).toHaveTextContent("Saving...");
    expect(saveButton()).toBeDisabled();
    expect(calls.find((call) => call.method === "PUT")).toEqual({
      method: "PUT",
      path: "/settings",
      body: {
        notifications: { newSale: true, priceChange: true, lowStock: true, dailyReport: true, weeklyReport: true },
        automation: { autoRelist: true, autoPriceReduction: false, crossPost: true, inventorySync: false },
      },
    });
    await act(async () => confirm());
    expect(saveButton()).toHaveTextContent("Saved!");
    expect(saveButton()).toBeEnabled();
    expect(screen.queryByRole("alert")).toBeNull();
    await waitFor(() => expect(saveButton()).toHaveTextContent("Save Changes"), { timeout: 3000 });
    expect(summary()).toEqual(["3 / 6", "5 active", "2 enabled"]);
  });

  it.each([
    ["the service refuses", () => json({ message: "automation.inventorySync must be a flag" }, 400), "automation.inventorySync must be a flag"],
    ["the service cannot be reached", () => down(), "The listing service could not be reached"],
    [
      "the service's reason has no full stop",
      () => json({ message: "Settings store is read-only" }, 503),
      "Settings store is read-only. Your changes are still on this screen.",
    ],
    [
      "the service's reason ends its sentence",
      () => json({ message: "Try again later!" }, 503),
      "Try again later! Your changes are still on this screen.",
    ],
  ])("says the save failed when %s, claims no success and keeps the switches", async (_, reply, reason) => {
    fakeService((call) => (call.method === "PUT" ? reply() : undefined));
    await showSettings();
    const user = userEvent.setup();
    await user.click(screen.getByRole("switch", { name: "Auto-Relist" }));
    await user.click(saveButton());

    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("Your settings were not saved");
    expect(alert).toHaveTextContent(reason);
    expect(saveButton()).toHaveTextContent("Save Changes");
    expect(screen.queryByText("Saved!")).toBeNull();
    expect(screen.getByRole("switch", { name: "Auto-Relist" })).toHaveAttribute("aria-checked", "false");
    expect(errors).toHaveBeenCalledWith("Failed to save settings:", expect.anything());
  });

  it("keeps a switch changed while the save was on its way", async () => {
    let confirm!: () => void;
    fakeService((call) =>
      call.method === "PUT" ? new Promise<Response>((resolve) => (confirm = () => resolve(json(call.body)))) : undefined,
    );
    await showSettings();
    const user = userEvent.setup();
    await user.click(saveButton());
    await user.click(screen.getByRole("switch", { name: "Daily Reports" }));
    await act(async () => confirm());
    expect(screen.getByRole("switch", { name: "Daily Reports" })).toHaveAttribute("aria-checked", "false");
  });

  it("takes the notice away once a save went through", async () => {
    let online = false;
    fakeService((call) => liveConnections(call) ?? (online ? undefined : down()));
    await showSettings();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    online = true;
    await userEvent.click(saveButton());
    await screen.findByText("Saved!");
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });
});
