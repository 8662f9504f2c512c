import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes } from "react-router";
import type { Listing } from "../../api/records";
import { ListingsPage } from "./ListingsPage";

type Call = { method: string; path: string; body?: unknown };
type Handler = (call: Call) => Response | Promise<Response> | undefined;

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const base = { condition: "GOOD", format: "FIXED_PRICE", views: 3 } as const;
const lamp: Listing = { ...base, id: "1", pwid: "PWID1", marketplace: "EBAY", title: "Desk lamp", price: 20, status: "ACTIVE" };
const lampOnAmazon: Listing = { ...lamp, id: "2", marketplace: "AMAZON", title: "Desk lamp (Amazon)" };
const lampOnMercari: Listing = { ...lamp, id: "3", marketplace: "MERCARI", title: "Desk lamp (Mercari)", status: "RELISTED" };
const chair: Listing = { ...base, id: "4", pwid: "PWID2", marketplace: "EBAY", title: "Chair", price: 45, status: "SOLD" };
const held = [lamp, lampOnAmazon, lampOnMercari, chair];

/** The service as the page sees it; `handler` answers what it knows, the list answers the rest. */
function fakeService(handler: Handler = () => undefined, listings: Listing[] = held): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call: Call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
      if (typeof init?.body === "string") call.body = JSON.parse(init.body);
      calls.push(call);
      const answer = await handler(call);
      if (answer) return answer;
      if (call.method === "GET" && call.path.startsWith("/listings")) return json(listings);
      return json({ message: "unexpected" }, 500);
    }),
  );
  return calls;
}

const changes = (calls: Call[]) => calls.filter((call) => call.method !== "GET");

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function showPage() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/listings"]}>
      <Routes>
        <Route path="/listings" element={<ListingsPage />} />
      </Routes>
    </MemoryRouter>,
  );
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading listings" })).toBeNull());
  return user;
}

const titles = () => [...document.querySelectorAll("[data-slot=listing-card] h3")].map((h) => h.textContent);
const card = (title: string) =>
  screen.getByRole("heading", { level: 3, name: title }).closest<HTMLElement>("[data-slot=listing-card]")!;
const statusOf = (title: string) => within(card(title)).getByText(/^(Draft|Active|Sold|Ended|Relisted)$/).textContent;

function tiles(): Record<string, number> {
  const figures: Record<string, number> = {};
  for (const tile of document.querySelectorAll("[data-slot=count-tile]")) {
    const [label, count] = [...tile.querySelectorAll("p")].map((p) => p.textContent ?? "");
    figures[label] = Number(count);
  }
  return figures;
}

async function choose(user: ReturnType<typeof userEvent.setup>, title: string, entry: string) {
  await user.click(within(card(title)).getByRole("button", { name: "Listing actions" }));
  await user.click(within(screen.getAllByRole("menu").at(-1)!).getByRole("menuitem", { name: entry }));
}

const notices = () => [...document.querySelectorAll("[data-slot=notice-stack] [role=status]")].map((n) => n.textContent);

async function fillCreateForm(user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement) {
  await user.type(within(dialog).getByLabelText("Title"), "Floor lamp");
  await user.selectOptions(within(dialog).getByLabelText("Marketplace"), "MERCARI");
  await user.type(within(dialog).getByLabelText("Price"), "35.5");
  await user.type(within(dialog).getByLabelText("PWID"), " PWID9 ");
  await user.type(within(dialog).getByLabelText("Description"), "Tall");
}

describe("creating a listing", () => {
  const created: Listing = { ...base, id: "9", pwid: "PWID9", marketplace: "MERCARI", title: "Floor lamp", price: 35.5, status: "DRAFT", views: 0 };

  it("shows each check under its field and sends nothing", async () => {
    const calls = fakeService();
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await user.type(within(dialog).getByLabelText("Price"), "1.234");
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));

    expect(within(dialog).getByLabelText("Title")).toHaveAccessibleDescription("Title is required");
    expect(within(dialog).getByLabelText("Price")).toHaveAccessibleDescription("Price can have at most two decimals");
    expect(within(dialog).getByLabelText("PWID")).toHaveAccessibleDescription("PWID is required");
    expect(within(dialog).getByLabelText("Title")).toHaveFocus();
    // The messages follow the corrections.
    await user.type(within(dialog).getByLabelText("Title"), "Lamp");
    expect(within(dialog).getByLabelText("Title")).not.toHaveAccessibleDescription();
    expect(changes(calls)).toEqual([]);
  });

  it("sends the form, closes, and puts the new draft first and in the tiles", async () => {
    let finish!: () => void;
    const calls = fakeService(
      (call) =>
        call.method === "POST" && call.path === "/listings"
          ? new Promise<Response>((resolve) => (finish = () => resolve(json(created, 201))))
          : undefined,
    );
    const user = await showPage();
    expect(tiles()).toMatchObject({ Total: 4, Drafts: 0 });
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await fillCreateForm(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));

    expect(within(dialog).getByRole("button", { name: "Create Listing" })).toHaveAttribute("aria-busy", "true");
    expect(changes(calls)).toEqual([
      {
        method: "POST",
        path: "/listings",
        body: { title: "Floor lamp", marketplace: "MERCARI", price: 35.5, condition: "NEW", pwid: "PWID9", description: "Tall" },
      },
    ]);
    await act(async () => finish());

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(titles()[0]).toBe("Floor lamp");
    expect(tiles()).toMatchObject({ Total: 5, Drafts: 1 });
    expect(notices()).toEqual(['Created "Floor lamp" as a draft.']);
    // No full reload: the list was fetched once.
    expect(calls.filter((call) => call.method === "GET")).toHaveLength(1);
  });

  it("says so when the current filters hide the new draft", async () => {
    fakeService((call) => (call.method === "POST" ? json(created, 201) : undefined));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "Filters" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "ACTIVE");
    await waitFor(() => expect(screen.queryByRole("status", { name: "Loading listings" })).toBeNull());
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await fillCreateForm(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));

    await waitFor(() => expect(notices()).toEqual(['Created "Floor lamp" as a draft. The current filters hide it.']));
    expect(titles()).not.toContain("Floor lamp");
  });

  it("holds a draft that the search hides, and says so", async () => {
    fakeService((call) => (call.method === "POST" ? json(created, 201) : undefined));
    const user = await showPage();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "Desk");
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await fillCreateForm(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));

    await waitFor(() => expect(notices()).toEqual(['Created "Floor lamp" as a draft. The search hides it.']));
    expect(tiles()).toMatchObject({ Total: 5, Drafts: 1 });
  });

  it("shows a refusal inside the dialog and keeps every value", async () => {
    fakeService((call) => (call.method === "POST" ? json({ message: "pwid is already used by a sold listing" }, 400) : undefined));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await fillCreateForm(user, dialog);
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));

    expect(await within(dialog).findByRole("alert")).toHaveTextContent("pwid is already used by a sold listing");
    expect(within(dialog).getByLabelText("Title")).toHaveValue("Floor lamp");
    expect(within(dialog).getByLabelText("Marketplace")).toHaveValue("MERCARI");
    expect(within(dialog).getByLabelText("Price")).toHaveValue(35.5);
    expect(within(dialog).getByLabelText("PWID")).toHaveValue(" PWID9 ");
    expect(within(dialog).getByLabelText("Description")).toHaveValue("Tall");
    expect(within(dialog).getByRole("button", { name: "Create Listing" })).toBeEnabled();
  });
});

describe("editing a listing", () => {
  it("sends only the changed members and replaces the card", async () => {
    const calls = fakeService((call) =>
      call.method === "PATCH" ? json({ ...lamp, title: "Brass desk lamp", price: 18 }) : undefined,
    );
    const user = await showPage();
    await choose(user, "Desk lamp", "Edit Listing");
    const dialog = screen.getByRole("dialog", { name: "Edit Listing" });
    expect(within(dialog).getByLabelText("PWID")).toHaveValue("PWID1");
    await user.clear(within(dialog).getByLabelText("Title"));
    await user.type(within(dialog).getByLabelText("Title"), "Brass desk lamp");
    await user.clear(within(dialog).getByLabelText("Price"));
    await user.type(within(dialog).getByLabelText("Price"), "18");
    await user.click(within(dialog).getByRole("button", { name: "Save Changes" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(changes(calls)).toEqual([{ method: "PATCH", path: "/listings/1", body: { title: "Brass desk lamp", price: 18 } }]);
    expect(titles()[0]).toBe("Brass desk lamp");
  });

  it("keeps a sold listing's price read-only and says why", async () => {
    fakeService();
    const user = await showPage();
    await choose(user, "Chair", "Edit Listing");
    const price = within(screen.getByRole("dialog", { name: "Edit Listing" })).getByLabelText("Price");
    expect(price).toHaveAttribute("readonly");
    expect(price).toHaveAccessibleDescription("This listing has sold, so its price can no longer change.");
  });
});

describe("life cycle", () => {
  it("replaces the listing with the service's answer", async () => {
    const calls = fakeService((call) => (call.path === "/listings/1/end" ? json({ ...lamp, status: "ENDED" }) : undefined));
    const user = await showPage();
    await choose(user, "Desk lamp", "End Listing");
    await waitFor(() => expect(statusOf("Desk lamp")).toBe("Ended"));
    expect(tiles()).toMatchObject({ Active: 1, Ended: 1 });
    expect(changes(calls)).toEqual([{ method: "POST", path: "/listings/1/end" }]);
    expect(notices()).toEqual(['Ended "Desk lamp"']);
  });

  it("shows the service's reason for a 409 and reloads that listing", async () => {
    const calls = fakeService((call) => {
      if (call.path === "/listings/1/end") return json({ message: "A listing in status SOLD cannot be ended" }, 409);
      if (call.path === "/listings/1") return json({ ...lamp, status: "SOLD" });
      return undefined;
    });
    const user = await showPage();
    await choose(user, "Desk lamp", "End Listing");
    await waitFor(() => expect(statusOf("Desk lamp")).toBe("Sold"));
    expect(notices()).toEqual(["A listing in status SOLD cannot be ended"]);
    expect(calls.map((call) => `${call.method} ${call.path}`)).toContain("GET /listings/1");
  });

  it("changes the price with a reason", async () => {
    const calls = fakeService((call) =>
      call.path === "/listings/1/price" ? json({ ...lamp, price: 15, originalPrice: 20 }) : undefined,
    );
    const user = await showPage();
    await choose(user, "Desk lamp", "Change Price");
    const dialog = screen.getByRole("dialog", { name: "Change Price" });
    expect(within(dialog).getByLabelText("New Price")).toHaveValue(20);
    await user.clear(within(dialog).getByLabelText("New Price"));
    await user.click(within(dialog).getByRole("button", { name: "Change Price" }));
    expect(within(dialog).getByLabelText("New Price")).toHaveAccessibleDescription("Price is required");
    await user.type(within(dialog).getByLabelText("New Price"), "15");
    await user.type(within(dialog).getByLabelText("Reason (optional)"), "slow");
    await user.click(within(dialog).getByRole("button", { name: "Change Price" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(changes(calls)).toEqual([{ method: "PATCH", path: "/listings/1/price", body: { price: 15, reason: "slow" } }]);
    expect(within(card("Desk lamp")).getByText("$15.00")).toBeInTheDocument();
    expect(within(card("Desk lamp")).getByText("$20.00")).toHaveClass("line-through");
  });
});

describe("Ctrl+Enter in a listing dialog", () => {
  it("changes the price as the Change Price button does", async () => {
    const calls = fakeService((call) => (call.path === "/listings/1/price" ? json({ ...lamp, price: 15, originalPrice: 20 }) : undefined));
    const user = await showPage();
    await choose(user, "Desk lamp", "Change Price");
    const dialog = screen.getByRole("dialog", { name: "Change Price" });
    await user.clear(within(dialog).getByLabelText("New Price"));
    await user.type(within(dialog).getByLabelText("New Price"), "15{Control>}{Enter}{/Control}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(changes(calls)).toEqual([{ method: "PATCH", path: "/listings/1/price", body: { price: 15 } }]);
  });

  it("creates a listing from the form as Create Listing does", async () => {
    const calls = fakeService((call) => (call.method === "POST" && call.path === "/listings" ? json({ ...lamp, id: "9", title: "Floor lamp", status: "DRAFT" }, 201) : undefined));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    await fillCreateForm(user, dialog);
    await user.keyboard("{Control>}{Enter}{/Control}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(changes(calls)).toMatchObject([{ method: "POST", path: "/listings", body: { title: "Floor lamp", description: "Tall" } }]);
  });
});

describe("a sale with inventory sync", () => {
  it("shows the item's other listings ended at once and names them", async () => {
    vi.spyOn(window, "prompt").mockReturnValue("19");
    fakeService((call) =>
      call.path === "/listings/1/sold"
        ? json({ ...lamp, status: "SOLD", soldPrice: 19, endedListingIds: ["2", "3"] })
        : undefined,
    );
    const user = await showPage();
    await choose(user, "Desk lamp", "Mark as Sold");

    await waitFor(() => expect(statusOf("Desk lamp")).toBe("Sold"));
    expect(statusOf("Desk lamp (Amazon)")).toBe("Ended");
    expect(statusOf("Desk lamp (Mercari)")).toBe("Ended");
    expect(tiles()).toMatchObject({ Active: 0, Sold: 2, Ended: 2 });
    expect(notices()).toEqual(["Also ended 2 other listings of this item: Amazon, Mercari"]);
  });

  it("offers neither Publish nor Relist on the sold item's other listings, on cards, rows and the bulk bar", async () => {
    const endedLamp: Listing = { ...lampOnAmazon, status: "ENDED" };
    const endedChair: Listing = { ...chair, id: "5", marketplace: "AMAZON", title: "Chair (Amazon)", status: "ENDED" };
    const fan: Listing = { ...base, id: "6", pwid: "PWID3", marketplace: "EBAY", title: "Fan", price: 9, status: "ENDED" };
    fakeService(undefined, [{ ...lamp, status: "SOLD" }, endedLamp, chair, endedChair, fan]);
    const user = await showPage();
    const entries = async (menuButton: HTMLElement) => {
      await user.click(menuButton);
      const names = within(screen.getAllByRole("menu").at(-1)!)
        .getAllByRole("menuitem")
        .map((entry) => entry.textContent);
      await user.click(menuButton);
      return names;
    };
    const offered = (names: (string | null)[]) => names.filter((name) => name === "Publish" || name === "Relist");

    for (const [title, expected] of [
      ["Desk lamp (Amazon)", []],
      ["Chair (Amazon)", []],
      ["Fan", ["Publish", "Relist"]],
    ] as const) {
      expect(offered(await entries(within(card(title)).getByRole("button", { name: "Listing actions" })))).toEqual(expected);
    }

    await user.click(screen.getByRole("button", { name: "Table" }));
    const row = (title: string) => screen.getByText(title).closest("tr")!;
    for (const [title, expected] of [
      ["Desk lamp (Amazon)", []],
      ["Fan", ["Publish", "Relist"]],
    ] as const) {
      expect(offered(await entries(within(row(title)).getByRole("button", { name: "Listing actions" })))).toEqual(expected);
    }

    await user.click(screen.getByRole("checkbox", { name: "Select Desk lamp (Amazon)" }));
    await user.click(screen.getByRole("checkbox", { name: "Select Chair (Amazon)" }));
    const bar = screen.getByRole("region", { name: "Selected listings" });
    expect(within(bar).queryByRole("button", { name: /^Publish/ })).toBeNull();
    expect(within(bar).queryByRole("button", { name: /^Relist/ })).toBeNull();
    await user.click(screen.getByRole("checkbox", { name: "Select Fan" }));
    expect(within(bar).getByRole("button", { name: /^Publish/ })).toBeInTheDocument();
    expect(within(bar).getByRole("button", { name: /^Relist/ })).toBeInTheDocument();
  });

  it("names an ended listing that the filters hide by asking for the item's listings", async () => {
    vi.spyOn(window, "prompt").mockReturnValue("19");
    const calls = fakeService((call) => {
      if (call.path === "/listings/1/sold") return json({ ...lamp, status: "SOLD", endedListingIds: ["2"] });
      if (call.path === "/listings?pwid=PWID1") return json([{ ...lamp, status: "SOLD" }, { ...lampOnAmazon, status: "ENDED" }]);
      if (call.path === "/listings?marketplace=EBAY") return json([lamp, chair]);
      return undefined;
    });
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "Filters" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Marketplace" }), "EBAY");
    await waitFor(() => expect(titles()).toEqual(["Desk lamp", "Chair"]));
    await choose(user, "Desk lamp", "Mark as Sold");

    await waitFor(() => expect(notices()).toEqual(["Also ended 1 other listing of this item: Amazon"]));
    expect(calls.map((call) => call.path)).toContain("/listings?pwid=PWID1");
  });
});

describe("cross-listing", () => {
  it("offers the free marketplaces, creates drafts and shows them", async () => {
    const drafts: Listing[] = [
      { ...lamp, id: "10", marketplace: "WHATNOT", status: "DRAFT", views: 0 },
      { ...lamp, id: "11", marketplace: "SHOPIFY", status: "DRAFT", views: 0 },
    ];
    const calls = fakeService((call) => {
      if (call.path === "/listings?pwid=PWID1") return json([lamp, lampOnAmazon, { ...lampOnMercari, status: "ENDED" }]);
      if (call.path === "/listings/1/cross-list") return json(drafts, 201);
      return undefined;
    });
    const user = await showPage();
    await choose(user, "Desk lamp", "List on Other Marketplaces");
    const dialog = screen.getByRole("dialog", { name: "List on Other Marketplaces" });
    const box = async (name: string) => within(dialog).findByRole("checkbox", { name: new RegExp(`^${name}`) });

    expect(await box("eBay")).toBeDisabled();
    expect(await box("eBay")).toHaveAccessibleDescription("This listing's marketplace");
    expect(await box("Amazon")).toBeDisabled();
    expect(await box("Amazon")).toHaveAccessibleDescription("Already listed (Active)");
    expect(await box("Mercari")).toBeEnabled();
    expect(within(dialog).getByRole("button", { name: "Create Drafts" })).toBeDisabled();

    // Ticked out of order; sent in the marketplaces' order.
    await user.click(await box("Shopify"));
    await user.click(await box("Whatnot"));
    await user.click(within(dialog).getByRole("button", { name: "Create Drafts" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(changes(calls)).toEqual([
      { method: "POST", path: "/listings/1/cross-list", body: { marketplaces: ["WHATNOT", "SHOPIFY"] } },
    ]);
    expect(titles().slice(0, 2)).toEqual(["Desk lamp", "Desk lamp"]);
    expect(tiles()).toMatchObject({ Total: 6, Drafts: 2 });
    expect(notices()).toEqual(["Created 2 drafts on Whatnot, Shopify."]);
  });

  it("keeps the dialog open with the service's reason when it refuses", async () => {
    fakeService((call) =>
      call.path === "/listings/1/cross-list" ? json({ message: "The item is already listed on Mercari" }, 409) : undefined,
    );
    const user = await showPage();
    await choose(user, "Desk lamp", "List on Other Marketplaces");
    const dialog = screen.getByRole("dialog", { name: "List on Other Marketplaces" });
    await user.click(await within(dialog).findByRole("checkbox", { name: /^Other/ }));
    await user.click(within(dialog).getByRole("button", { name: "Create Drafts" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("The item is already listed on Mercari");
    expect(within(dialog).getByRole("checkbox", { name: /^Other/ })).toBeChecked();
  });
});
