import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import type { Listing } from "../../api/records";
import { KeyboardShortcuts } from "../../shortcuts/KeyboardShortcuts";
import { ListingDetailsPage } from "./ListingDetailsPage";

type Call = { method: string; path: string };

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const lamp: Listing = {
  id: "7",
  listingId: "LS-20261215-0007",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Desk lamp",
  price: 18,
  originalPrice: 24,
  condition: "GOOD",
  format: "AUCTION",
  status: "SOLD",
  views: 40,
  watchers: 5,
  soldPrice: 17.5,
  soldTo: "Ada",
  externalUrl: "https://www.ebay.com/itm/7",
  description: "Brass, 1960s",
  photoUrls: ["https://img.example/1.jpg", "https://img.example/2.jpg"],
  createdAt: "2026-12-01T10:00:00Z",
  updatedAt: "2026-12-02T10:00:00Z",
};
const onAmazon: Listing = { ...lamp, id: "8", marketplace: "AMAZON", status: "ENDED", price: 19 };

function fakeService(answers: Record<string, () => Response | Promise<Response>>): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
      calls.push(call);
      return answers[call.path]?.() ?? json({ message: "Listing not found" }, 404);
    }),
  );
  return calls;
}

function WhereAmI() {
  return <p>At {useLocation().pathname}</p>;
}

function showDetails(path: string) {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/listings" element={<WhereAmI />} />
        <Route path="/listings/:id" element={<ListingDetailsPage />} />
      </Routes>
    </MemoryRouter>,
  );
  return user;
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("a listing's details by its address", () => {
  it("shows what a seller cares about, the item's other listings and the history", async () => {
    fakeService({
      "/listings/7": () => json(lamp),
      "/listings/7/history": () =>
        json([
          { at: "2026-12-01T10:00:00Z", event: "CREATED" },
          { at: "2026-12-02T10:00:00Z", event: "SOLD", detail: "to Ada" },
        ]),
      "/listings?pwid=PWID7": () => json([lamp, onAmazon]),
    });
    showDetails("/listings/7");

    expect(await screen.findByRole("heading", { level: 1, name: "Desk lamp" })).toBeInTheDocument();
    expect(screen.getByText("PWID7 · LS-20261215-0007")).toBeInTheDocument();
    expect(screen.getByText("$18.00")).toBeInTheDocument();
    expect(screen.getByLabelText("Original price")).toHaveTextContent("$24.00");
    const details = screen.getByRole("region", { name: "Details" });
    for (const [label, value] of [
      ["Condition", "Good"],
      ["Format", "Auction"],
      ["Views", "40"],
      ["Watchers", "5"],
      ["Sold for", "$17.50"],
      ["Buyer", "Ada"],
    ]) {
      expect(within(details).getByText(label).nextSibling).toHaveTextContent(value);
    }
    expect(within(details).getByRole("link", { name: "View on eBay" })).toHaveAttribute("href", "https://www.ebay.com/itm/7");
    expect(screen.getByText("Brass, 1960s")).toBeInTheDocument();
    expect(screen.getAllByRole("img", { name: "Desk lamp" })).toHaveLength(1);

    const others = screen.getByRole("region", { name: "Other Marketplaces" });
    const amazon = await within(others).findByRole("link", { name: "Amazon listing" });
    expect(amazon).toHaveAttribute("href", "/listings/8");
    expect(amazon).toHaveTextContent("Ended");

    const events = await screen.findByRole("list", { name: "Events" });
    expect(within(events).getAllByRole("listitem").map((item) => item.firstChild?.nextSibling?.firstChild?.textContent)).toEqual([
      "Created",
      "Sold",
    ]);
    expect(within(events).getByText("$17.50 to Ada")).toBeInTheDocument();

    // A sold listing offers no transition.
    const actions = screen.getByRole("group", { name: "Listing actions" });
    expect(within(actions).getAllByRole("button").map((button) => button.textContent)).toEqual(["Edit Listing", "Delete"]);
  });

  it("names the listings its history speaks of by their references, each leading to its details", async () => {
    const copy: Listing = { ...onAmazon, listingId: "LS-20261216-0008" };
    fakeService({
      "/listings/8": () => json(copy),
      "/listings/8/history": () =>
        json([
          { at: "2026-12-01T10:00:00Z", event: "CREATED", detail: "cross-listed from 7" },
          { at: "2026-12-01T11:00:00Z", event: "CROSS_LISTED", detail: "MERCARI, FACEBOOK" },
          { at: "2026-12-02T10:00:00Z", event: "ENDED_BY_SYNC", detail: "sold as listing 7" },
        ]),
      "/listings?pwid=PWID7": () => json([lamp, copy]),
    });
    showDetails("/listings/8");
    const events = await screen.findByRole("list", { name: "Events" });
    await waitFor(() => expect(within(events).getAllByRole("link", { name: "LS-20261215-0007" })).toHaveLength(2));
    for (const link of within(events).getAllByRole("link")) expect(link).toHaveAttribute("href", "/listings/7");
    expect(within(events).getAllByRole("listitem").map((entry) => entry.querySelector("p + p")?.textContent)).toEqual([
      "Cross-listed from LS-20261215-0007",
      "Mercari, Facebook",
      "Sold on eBay as LS-20261215-0007",
    ]);
  });

  it.each([
    ["an id the service does not know", "/listings/99", 1],
    ["an id that would reach another path", "/listings/..%2Fstats", 0],
  ])("says \"not found\" for %s and leads back to the list", async (_name, path, requests) => {
    const calls = fakeService({});
    const user = showDetails(path);
    expect(await screen.findByRole("heading", { name: "Listing not found" })).toBeInTheDocument();
    expect(calls).toHaveLength(requests);
    await user.click(screen.getByRole("button", { name: "Back to Listings" }));
    expect(screen.getByText("At /listings")).toBeInTheDocument();
  });

  it("offers each transition only where the status allows it", async () => {
    for (const [status, expected] of [
      ["DRAFT", ["Publish", "Change Price", "List on Other Marketplaces"]],
      ["ACTIVE", ["End Listing", "Change Price", "List on Other Marketplaces", "Mark as Sold"]],
      ["ENDED", ["Publish", "Relist", "Change Price", "List on Other Marketplaces"]],
      ["RELISTED", ["End Listing", "Change Price", "List on Other Marketplaces"]],
    ] as const) {
      fakeService({ "/listings/7": () => json({ ...lamp, status }), "/listings/7/history": () => json([]), "/listings?pwid=PWID7": () => json([]) });
      const { unmount } = render(
        <MemoryRouter initialEntries={["/listings/7"]}>
          <Routes>
            <Route path="/listings/:id" element={<ListingDetailsPage />} />
          </Routes>
        </MemoryRouter>,
      );
      const actions = await screen.findByRole("group", { name: "Listing actions" });
      expect(within(actions).getAllByRole("button").map((button) => button.textContent)).toEqual([
        "Edit Listing",
        ...expected,
        "Delete",
      ]);
      unmount();
    }
  });

  it("offers neither Publish nor Relist once another listing of the item is sold", async () => {
    for (const [status, expected] of [
      ["ENDED", ["Change Price", "List on Other Marketplaces"]],
      ["DRAFT", ["Change Price", "List on Other Marketplaces"]],
      ["ACTIVE", ["End Listing", "Change Price", "List on Other Marketplaces", "Mark as Sold"]],
    ] as const) {
      const shown = { ...onAmazon, status };
      fakeService({
        "/listings/8": () => json(shown),
        "/listings/8/history": () => json([]),
        "/listings?pwid=PWID7": () => json([lamp, shown]),
      });
      const { unmount } = render(
        <MemoryRouter initialEntries={["/listings/8"]}>
          <Routes>
            <Route path="/listings/:id" element={<ListingDetailsPage />} />
          </Routes>
        </MemoryRouter>,
      );
      const actions = await screen.findByRole("group", { name: "Listing actions" });
      await waitFor(() =>
        expect(within(actions).getAllByRole("button").map((button) => button.textContent)).toEqual(["Edit Listing", ...expected, "Delete"]),
      );
      unmount();
    }
  });

  it("publishes in place and adds to the history", async () => {
    let history = [{ at: "2026-12-01T10:00:00Z", event: "CREATED" }];
    const calls = fakeService({
      "/listings/7": () => json({ ...lamp, status: "DRAFT" }),
      "/listings/7/history": () => json(history),
      "/listings?pwid=PWID7": () => json([]),
      "/listings/7/publish": () => {
        history = [...history, { at: "2026-12-03T10:00:00Z", event: "PUBLISHED" }];
        return json({ ...lamp, status: "ACTIVE" });
      },
    });
    const user = showDetails("/listings/7");
    await user.click(await screen.findByRole("button", { name: "Publish" }));
    await waitFor(() => expect(within(screen.getByRole("list", { name: "Events" })).getAllByRole("listitem")).toHaveLength(2));
    expect(screen.getByRole("button", { name: "End Listing" })).toBeInTheDocument();
    expect(calls.filter((call) => call.method === "POST")).toEqual([{ method: "POST", path: "/listings/7/publish" }]);
  });
});

describe("one action at a time on a listing's details", () => {
  // [pressed, status before, path, status after, the control that then stands first among the transitions]
  it.each([
    ["Publish", "DRAFT", "publish", "ACTIVE", "End Listing"],
    ["End Listing", "ACTIVE", "end", "ENDED", "Publish"],
    ["Relist", "ENDED", "relist", "RELISTED", "End Listing"],
  ] as const)("a double click on %s of a %s listing runs it once; the control that takes its place takes no click at once", async (name, before, path, after, next) => {
    const calls = fakeService({
      "/listings/7": () => json({ ...lamp, status: before }),
      "/listings/7/history": () => json([]),
      "/listings?pwid=PWID7": () => json([]),
      [`/listings/7/${path}`]: () => json({ ...lamp, status: after }),
    });
    const user = showDetails("/listings/7");
    await user.dblClick(await screen.findByRole("button", { name }));
    await user.click(await screen.findByRole("button", { name: next }));
    expect(screen.getByRole("group", { name: "Listing actions" })).toHaveAttribute("aria-disabled", "true");
    expect(calls.filter((call) => call.method === "POST")).toEqual([{ method: "POST", path: `/listings/7/${path}` }]);
  });

  it("asks for the sold price once for a double click on Mark as Sold made before the answer", async () => {
    const prompt = vi.spyOn(window, "prompt").mockReturnValue("17.50");
    let answer!: (response: Response) => void;
    const calls = fakeService({
      "/listings/7": () => json({ ...lamp, status: "ACTIVE" }),
      "/listings/7/history": () => json([]),
      "/listings?pwid=PWID7": () => json([]),
      "/listings/7/sold": () => new Promise((resolve) => (answer = resolve)),
    });
    const user = showDetails("/listings/7");
    await user.dblClick(await screen.findByRole("button", { name: "Mark as Sold" }));
    answer(json({ ...lamp, status: "SOLD" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Mark as Sold" })).toBeNull());
    expect(prompt).toHaveBeenCalledTimes(1);
    expect(calls.filter((call) => call.method === "POST")).toEqual([{ method: "POST", path: "/listings/7/sold" }]);
  });

  it("shows the pressed control busy until the answer, and starts nothing else meanwhile", async () => {
    let answer!: (response: Response) => void;
    const calls = fakeService({
      "/listings/7": () => json({ ...lamp, status: "ACTIVE" }),
      "/listings/7/history": () => json([]),
      "/listings?pwid=PWID7": () => json([]),
      "/listings/7/end": () => new Promise((resolve) => (answer = resolve)),
    });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const user = showDetails("/listings/7");
    await user.click(await screen.findByRole("button", { name: "End Listing" }));
    expect(screen.getByRole("button", { name: "End Listing" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "End Listing" })).toHaveAttribute("aria-busy", "true");
    await user.click(screen.getByRole("button", { name: "Delete" }));
    await user.click(screen.getByRole("button", { name: "Mark as Sold" }));
    await user.click(screen.getByRole("button", { name: "Edit Listing" }));
    expect(confirm).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
    answer(json({ ...lamp, status: "ENDED" }));
    expect(await screen.findByRole("button", { name: "Relist" })).toBeInTheDocument();
    expect(calls.filter((call) => call.method !== "GET")).toEqual([{ method: "POST", path: "/listings/7/end" }]);
  });
});

describe("the keyboard on a listing's details", () => {
  function showWithShortcuts() {
    fakeService({ "/listings/7": () => json(lamp), "/listings/7/history": () => json([]), "/listings?pwid=PWID7": () => json([lamp]) });
    render(
      <MemoryRouter initialEntries={["/listings/7"]}>
        <KeyboardShortcuts />
        <Routes>
          <Route path="/listings" element={<WhereAmI />} />
          <Route path="/listings/:id" element={<ListingDetailsPage />} />
        </Routes>
      </MemoryRouter>,
    );
    return userEvent.setup();
  }

  it.each([
    ["Escape", "{Escape}"],
    ["Alt+Left", "{Alt>}{ArrowLeft}{/Alt}"],
  ])("%s goes back to the list as Back to Listings does", async (_, keys) => {
    const user = showWithShortcuts();
    await screen.findByRole("group", { name: "Listing actions" });
    await user.keyboard(keys);
    expect(await screen.findByText("At /listings")).toBeInTheDocument();
  });

  it("Escape closes an open dialog and stays on the details", async () => {
    const user = showWithShortcuts();
    await user.click(await screen.findByRole("button", { name: "Edit Listing" }));
    await screen.findByRole("dialog", { name: "Edit Listing" });
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.queryByText("At /listings")).toBeNull();
    expect(screen.getByRole("heading", { name: "Desk lamp" })).toBeInTheDocument();
  });
});
