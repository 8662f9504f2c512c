import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { fakeSyncService, json, unknownPath, unreachable, type Answer } from "../../sync/fakeSyncService";
import { NOT_A_SHOP_ADDRESS, SHOP_DOMAIN_SUFFIX } from "./ConnectShopifyDialog";
import { SettingsPage } from "./SettingsPage";

const SETTINGS = {
  notifications: { newSale: true, priceChange: true, lowStock: false, dailyReport: true, weeklyReport: true },
  automation: { autoRelist: true, autoPriceReduction: false, crossPost: true, inventorySync: true },
};

const entry = (marketplace: string, more: Record<string, unknown> = {}) => ({
  marketplace,
  kind: marketplace === "EBAY" || marketplace === "SHOPIFY" ? "API" : "MANUAL",
  status: "NOT_CONNECTED",
  pendingOperations: 0,
  failedOperations: 0,
  ...more,
});

const secondsAgo = (seconds: number) => new Date(Date.now() - seconds * 1000).toISOString();

function connections(overrides: Record<string, Record<string, unknown>> = {}) {
  return ["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"].map((marketplace) =>
    entry(marketplace, overrides[marketplace]),
  );
}

const CONNECTED_EBAY = {
  status: "CONNECTED",
  accountName: "fernhollow_electronics",
  environment: "sandbox",
  pendingOperations: 2,
  failedOperations: 1,
  pollSeconds: 30,
};

/** The settings and the connections; `more` adds or replaces answers. */
function service(list: unknown[] | (() => unknown[]), more: Record<string, Answer> = {}) {
  return fakeSyncService({
    "GET /settings": () => json(SETTINGS),
    "GET /connections": () => json({ connections: typeof list === "function" ? list() : list }),
    ...more,
  });
}

async function showSettings() {
  const user = userEvent.setup(vi.isFakeTimers() ? { advanceTimers: vi.advanceTimersByTime } : {});
  render(<SettingsPage />, { wrapper: MemoryRouter });
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading settings" })).toBeNull());
  return user;
}

const card = (marketplace: string) => screen.getByTestId(`connection-${marketplace}`);
const connectedTile = () => screen.getByText("Connected", { selector: "p" }).nextElementSibling?.textContent;

let errors: Mock;
/** The screen's own timers under the test's hand; only tests that wait for them take them. */
const fakeClock = () => vi.useFakeTimers({ shouldAdvanceTime: true });

beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the connection cards", () => {
  it("show each marketplace as the service reports it", async () => {
    service(
      connections({
        EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(12), lastError: { at: secondsAgo(600), message: "eBay: Too many requests" } },
        SHOPIFY: { status: "NEEDS_ATTENTION", lastError: { at: secondsAgo(60), message: "Shopify refused the access token" } },
      }),
    );
    await showSettings();
    expect(connectedTile()).toBe("1 / 7");

    const ebay = card("EBAY");
    expect(ebay).toHaveAttribute("data-status", "CONNECTED");
    expect(ebay).toHaveTextContent(/eBaySandboxfernhollow_electronics - Last synced 1[23] s ago/);
    expect(ebay).toHaveTextContent("2 waiting to be sent · 1 failed");
    expect(within(ebay).getByRole("link", { name: /^2 waiting to be sent\s*·\s*1 failed$/ })).toHaveAttribute("href", "/activity");
    expect(ebay).toHaveTextContent("Last error 10 min ago: eBay: Too many requests");
    expect(within(ebay).getByRole("button", { name: "Sync eBay" })).toBeInTheDocument();
    expect(within(ebay).getByRole("button", { name: "Disconnect" })).toBeInTheDocument();

    const shopify = card("SHOPIFY");
    expect(shopify).toHaveTextContent("Shopify refused the access token");
    expect(within(shopify).getByRole("button", { name: "Reconnect" })).toBeInTheDocument();
    expect(within(shopify).getByRole("button", { name: "Disconnect" })).toBeInTheDocument();

    // Manual marketplaces are worked by hand: no Connect, a way to their tasks.
    for (const manual of ["AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "OTHER"]) {
      expect(card(manual)).toHaveTextContent("Worked by hand");
      expect(within(card(manual)).queryByRole("button", { name: "Connect" })).toBeNull();
      expect(within(card(manual)).getByRole("link", { name: "View tasks" })).toHaveAttribute("href", "/activity");
    }
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it("keeps Last synced true while shown, and asks the service again every 30 s", async () => {
    fakeClock();
    // Each answer is made when asked for, as the service's would be.
    let list = () => connections({ EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(12) } });
    const fake = service(() => list());
    await showSettings();
    expect(card("EBAY")).toHaveTextContent(/Last synced 1[23] s ago/);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(card("EBAY")).toHaveTextContent(/Last synced 1[78] s ago/);

    const asked = () => fake.sent().filter((call) => call === "GET /connections").length;
    expect(asked()).toBe(1);
    list = () => connections({ EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(2), pendingOperations: 0, failedOperations: 0 } });
    await act(() => vi.advanceTimersByTimeAsync(25_000));
    expect(asked()).toBe(2);
    await waitFor(() => expect(card("EBAY")).toHaveTextContent(/Last synced [23] s ago/));
    expect(card("EBAY")).not.toHaveTextContent("waiting to be sent");
  });

  it("keeps the last answer when a later one fails", async () => {
    fakeClock();
    let reachable = true;
    service(() => connections({ EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(12) } }), {
      "GET /connections": () => (reachable ? json(connections({ EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(12) } })) : unreachable()),
    });
    await showSettings();
    reachable = false;
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(card("EBAY")).toHaveTextContent("fernhollow_electronics");
    expect(connectedTile()).toBe("1 / 7");
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it.each([
    ["the service cannot be reached", unreachable],
    ["the service keeps no connections (an older service)", unknownPath],
    ["the answer is no list", () => json({ connections: "none" })],
  ])("show the samples and the notice when %s", async (_name, answer) => {
    fakeClock();
    const fake = service([], { "GET /connections": answer });
    await showSettings();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(connectedTile()).toBe("3 / 6");
    expect(card("EBAY")).toHaveTextContent("eBayfernhollow_electronics - Last synced 2 hours ago");
    expect(card("AMAZON")).toHaveTextContent("Fernhollow LLC - Last synced 1 hour ago");
    expect(within(card("WHATNOT")).getByRole("button", { name: "Connect" })).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to load connections:", expect.anything());
    // Samples are not asked for again: an older service would only answer 404 each time.
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(fake.sent().filter((call) => call === "GET /connections")).toHaveLength(1);
  });
});

describe("Sync and Disconnect", () => {
  const ebayConnected = () => connections({ EBAY: { ...CONNECTED_EBAY, lastSyncAt: secondsAgo(90) } });

  it("starts a sync and says so on the card", async () => {
    fakeClock();
    const fake = service(ebayConnected, { "POST /connections/EBAY/sync": () => json({ message: "Sync started" }, 202) });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Sync eBay" }));
    expect(await within(card("EBAY")).findByRole("status")).toHaveTextContent("Sync started");
    expect(fake.changes()).toEqual([{ method: "POST", path: "/connections/EBAY/sync" }]);
    // The word goes, and the cards ask for the sync's outcome.
    await act(() => vi.advanceTimersByTimeAsync(6_000));
    expect(within(card("EBAY")).queryByRole("status")).toBeNull();
    expect(fake.sent().filter((call) => call === "GET /connections")).toHaveLength(2);
  });

  it("shows the service's reason when a sync is refused", async () => {
    service(ebayConnected, { "POST /connections/EBAY/sync": () => json({ message: "eBay is not connected" }, 409) });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Sync eBay" }));
    expect(await within(card("EBAY")).findByRole("alert")).toHaveTextContent("eBay is not connected");
  });

  it("asks before disconnecting, then the card shows the service's answer", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    const fake = service(ebayConnected, { "DELETE /connections/EBAY": () => json(entry("EBAY")) });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Disconnect" }));
    expect(confirm).toHaveBeenLastCalledWith("Disconnect from eBay?");
    expect(fake.changes()).toEqual([]);

    await user.click(within(card("EBAY")).getByRole("button", { name: "Disconnect" }));
    await waitFor(() => expect(card("EBAY")).toHaveAttribute("data-status", "NOT_CONNECTED"));
    expect(card("EBAY")).toHaveTextContent("eBayNot connected");
    expect(within(card("EBAY")).getByRole("button", { name: "Connect" })).toBeInTheDocument();
    expect(fake.changes()).toEqual([{ method: "DELETE", path: "/connections/EBAY" }]);
    expect(connectedTile()).toBe("0 / 7");
  });

  it("keeps the card when the service refuses to disconnect, with its reason", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    service(ebayConnected, { "DELETE /connections/EBAY": () => json({ message: "The store is read-only" }, 503) });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Disconnect" }));
    expect(await within(card("EBAY")).findByRole("alert")).toHaveTextContent("The store is read-only");
    expect(card("EBAY")).toHaveAttribute("data-status", "CONNECTED");
  });
});

describe("connecting eBay", () => {
  // The service's answer; a test never names a marketplace's own host.
  const CONSENT_URL = "http://127.0.0.1:9/oauth2/authorize?client_id=Fern-App&state=s1";
  const LANDED = "https://fern.example/accepted?code=v%5E1.1&state=s1&expires_in=299";
  const SECRET = "SBX-cert-0123456789";

  async function fillKeys(user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement) {
    await user.type(within(dialog).getByLabelText("Client ID"), "Fern-App-SBX");
    await user.type(within(dialog).getByLabelText("Client Secret"), SECRET);
    await user.type(within(dialog).getByLabelText("RuName"), "Fern-Fern-App-abcd");
    await user.type(within(dialog).getByLabelText("Postal code"), "97201");
  }

  it("takes the keys, then the consent, in one dialog; the secret goes to the service only", async () => {
    const fake = service(connections(), {
      "PUT /connections/EBAY": () => json({ ...entry("EBAY", { status: "NEEDS_ATTENTION", environment: "sandbox" }), consentUrl: CONSENT_URL }),
      "POST /connections/EBAY/consent": () => json(entry("EBAY", { ...CONNECTED_EBAY, pendingOperations: 0, failedOperations: 0 })),
    });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog", { name: "Connect eBay" });
    expect(within(dialog).getByLabelText("Environment")).toHaveValue("sandbox");
    expect([...within(dialog).getByLabelText<HTMLSelectElement>("Environment").options].map((option) => option.value)).toEqual([
      "sandbox",
      "production",
    ]);
    expect(within(dialog).getByLabelText("Client Secret")).toHaveAttribute("type", "password");
    expect(dialog).toHaveTextContent("open Application Keys");
    await fillKeys(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Continue" }));

    const consent = await within(dialog).findByRole("link", { name: "Open eBay's consent page" });
    expect(fake.changes()[0]).toEqual({
      method: "PUT",
      path: "/connections/EBAY",
      body: { environment: "sandbox", clientId: "Fern-App-SBX", clientSecret: SECRET, ruName: "Fern-Fern-App-abcd", postalCode: "97201" },
    });
    expect(consent).toHaveAttribute("href", CONSENT_URL);
    expect(consent).toHaveAttribute("target", "_blank");
    expect(consent).toHaveAttribute("rel", "noopener noreferrer");
    // The card waits for the consent meanwhile.
    expect(card("EBAY")).toHaveAttribute("data-status", "NEEDS_ATTENTION");
    // No field holds the secret any more, shown or hidden.
    expect([...document.querySelectorAll("input")].some((input) => input.value === SECRET)).toBe(false);

    await user.type(within(dialog).getByLabelText("Paste the address your browser landed on"), LANDED);
    await user.click(within(dialog).getByRole("button", { name: "Finish connecting" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()[1]).toEqual({ method: "POST", path: "/connections/EBAY/consent", body: { redirectUrl: LANDED } });
    expect(card("EBAY")).toHaveAttribute("data-status", "CONNECTED");
    expect(card("EBAY")).toHaveTextContent("fernhollow_electronics - Not synced yet");
    expect(screen.getByText("Connected to eBay as fernhollow_electronics")).toBeInTheDocument();
    expect(connectedTile()).toBe("1 / 7");
  });

  it("starts afresh on every opening: what was typed, the secret above all, goes with the dialog", async () => {
    service(connections());
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    await fillKeys(user, screen.getByRole("dialog"));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect([...document.querySelectorAll("input")].some((input) => input.value === SECRET)).toBe(false);

    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    for (const name of ["Client ID", "Client Secret", "RuName", "Postal code", "Country"]) {
      expect(within(dialog).getByLabelText(name)).toHaveValue("");
    }
  });

  it("names what is missing before sending anything", async () => {
    const fake = service(connections());
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    await user.type(within(dialog).getByLabelText("Country"), "U1");
    await user.click(within(dialog).getByRole("button", { name: "Continue" }));
    expect(within(dialog).getByLabelText("Client ID")).toHaveAccessibleDescription("Enter the keyset's Client ID (App ID)");
    expect(within(dialog).getByLabelText("Client Secret")).toHaveAccessibleDescription("Enter the keyset's Client Secret (Cert ID)");
    expect(within(dialog).getByLabelText("RuName")).toHaveAccessibleDescription("Enter the RuName of the keyset's redirect URL");
    expect(within(dialog).getByLabelText("Country")).toHaveAccessibleDescription("Two letters, such as US or GB");
    expect(fake.changes()).toEqual([]);
  });

  it.each([
    ["the keys", "PUT /connections/EBAY", "Continue", "eBay refused the keys: invalid_client"],
    ["the consent", "POST /connections/EBAY/consent", "Finish connecting", "The consent does not match this connection"],
  ])("shows the service's reason in the dialog when it refuses %s", async (_name, route, button, message) => {
    service(connections(), {
      "PUT /connections/EBAY": () => json({ ...entry("EBAY", { status: "NEEDS_ATTENTION" }), consentUrl: CONSENT_URL }),
      [route]: () => json({ message }, 400),
    });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    await fillKeys(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Continue" }));
    if (button === "Finish connecting") {
      await user.type(await within(dialog).findByLabelText("Paste the address your browser landed on"), LANDED);
      await user.click(within(dialog).getByRole("button", { name: button }));
    }
    expect(await within(dialog).findByRole("alert")).toHaveTextContent(message);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("asks for a web address on the consent step before sending it", async () => {
    const fake = service(connections(), {
      "PUT /connections/EBAY": () => json({ ...entry("EBAY", { status: "NEEDS_ATTENTION" }), consentUrl: CONSENT_URL }),
    });
    const user = await showSettings();
    await user.click(within(card("EBAY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    await fillKeys(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Continue" }));
    const field = await within(dialog).findByLabelText("Paste the address your browser landed on");
    await user.type(field, "code=v%5E1.1");
    await user.click(within(dialog).getByRole("button", { name: "Finish connecting" }));
    expect(field).toHaveAccessibleDescription("That is not a web address: copy the whole address, starting with https://");
    expect(fake.changes()).toHaveLength(1);
  });
});

describe("connecting Shopify", () => {
  it.each([
    [
      "an access token",
      async (user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement) => {
        await user.type(within(dialog).getByLabelText("Access token"), "shpat_0123");
      },
      { shop: `fernhollow${SHOP_DOMAIN_SUFFIX}`, accessToken: "shpat_0123" },
    ],
    [
      "a client ID and secret",
      async (user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement) => {
        await user.click(within(dialog).getByLabelText("A client ID and secret"));
        await user.type(within(dialog).getByLabelText("Client ID"), "client-1");
        await user.type(within(dialog).getByLabelText("Client secret"), "secret-1");
      },
      { shop: `fernhollow${SHOP_DOMAIN_SUFFIX}`, clientId: "client-1", clientSecret: "secret-1" },
    ],
  ])("takes the shop and %s", async (_name, fill, body) => {
    const fake = service(connections(), {
      "PUT /connections/SHOPIFY": () => json(entry("SHOPIFY", { status: "CONNECTED", accountName: "Fernhollow" })),
    });
    const user = await showSettings();
    await user.click(within(card("SHOPIFY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog", { name: "Connect Shopify" });
    // The admin's address as a seller copies it names the same shop.
    await user.type(within(dialog).getByLabelText("Shop address"), `https://FernHollow${SHOP_DOMAIN_SUFFIX}/admin`);
    await fill(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Connect" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()).toEqual([{ method: "PUT", path: "/connections/SHOPIFY", body }]);
    expect(card("SHOPIFY")).toHaveAttribute("data-status", "CONNECTED");
  });

  it("shows the service's reason in the dialog when it refuses", async () => {
    service(connections(), { "PUT /connections/SHOPIFY": () => json({ message: "Shopify refused the access token" }, 400) });
    const user = await showSettings();
    await user.click(within(card("SHOPIFY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    await user.type(within(dialog).getByLabelText("Shop address"), "fernhollow");
    await user.type(within(dialog).getByLabelText("Access token"), "shpat_bad");
    await user.click(within(dialog).getByRole("button", { name: "Connect" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Shopify refused the access token");
  });

  it("asks for a shop's address it can read", async () => {
    const fake = service(connections());
    const user = await showSettings();
    await user.click(within(card("SHOPIFY")).getByRole("button", { name: "Connect" }));
    const dialog = screen.getByRole("dialog");
    await user.type(within(dialog).getByLabelText("Shop address"), "fern hollow.example.com");
    await user.click(within(dialog).getByRole("button", { name: "Connect" }));
    expect(within(dialog).getByLabelText("Shop address")).toHaveAccessibleDescription(
      NOT_A_SHOP_ADDRESS,
    );
    expect(within(dialog).getByLabelText("Access token")).toHaveAccessibleDescription("Enter the app's Admin API access token");
    expect(fake.changes()).toEqual([]);
  });
});
