import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../api/records";
import { ListingDetailsPage } from "../pages/listing-details/ListingDetailsPage";
import { ListingsPage } from "../pages/listings/ListingsPage";
import { fakeSyncService, json, type Answer } from "./fakeSyncService";
import { syncView } from "./syncText";

const lamp: Listing = {
  id: "7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Desk lamp",
  price: 18,
  condition: "GOOD",
  status: "ACTIVE",
  syncState: "LOCAL",
};

describe("what a listing shows of its marketplace", () => {
  it.each<[string, Partial<Listing>, ReturnType<typeof syncView>]>([
    ["only kept here", { syncState: "LOCAL" }, undefined],
    ["from a service that does not sync", { syncState: undefined }, undefined],
    ["a state this build does not know", { syncState: "QUEUED" as never }, undefined],
    ["on its way", { syncState: "PENDING" }, { state: "PENDING", text: "Sending to eBay" }],
    ["there, with its page", { syncState: "SYNCED", externalUrl: "https://www.ebay.com/itm/1" }, { state: "SYNCED", text: "View on eBay", href: "https://www.ebay.com/itm/1" }],
    ["there, with a page that is no web page", { syncState: "SYNCED", externalUrl: "javascript:alert(1)" }, { state: "SYNCED", text: "On eBay", href: null }],
    ["refused, the marketplace named once", { syncState: "FAILED", syncError: "eBay: The category is not valid" }, { state: "FAILED", text: "Failed on eBay", reason: "The category is not valid" }],
    ["refused without a reason", { syncState: "FAILED" }, { state: "FAILED", text: "Failed on eBay", reason: "eBay did not take the last change." }],
  ])("%s", (_name, members, view) => {
    expect(syncView({ ...lamp, ...members })).toEqual(view);
  });
});

function service(listing: () => Listing, more: Record<string, Answer> = {}) {
  return fakeSyncService({
    "GET /listings": () => json([listing()]),
    "GET /listings/7": () => json(listing()),
    "GET /listings/7/history": () => json([]),
    "GET /listings?pwid=PWID7": () => json([listing()]),
    ...more,
  });
}

function showListings() {
  render(
    <MemoryRouter initialEntries={["/listings"]}>
      <Routes>
        <Route path="/listings" element={<ListingsPage />} />
      </Routes>
    </MemoryRouter>,
  );
}

function showDetails() {
  render(
    <MemoryRouter initialEntries={["/listings/7"]}>
      <Routes>
        <Route path="/listings/:id" element={<ListingDetailsPage />} />
      </Routes>
    </MemoryRouter>,
  );
}

const syncLine = (within_: HTMLElement) => within_.querySelector<HTMLElement>("[data-slot=sync-state]");

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the sync state on cards and rows", () => {
  it.each([
    ["PENDING", { syncState: "PENDING" }, "Sending to eBay"],
    ["SYNCED", { syncState: "SYNCED", externalUrl: "https://www.ebay.com/itm/110" }, "View on eBay"],
    ["FAILED", { syncState: "FAILED", syncError: "eBay: The category is not valid" }, "Failed on eBay: The category is not validRetry"],
  ] as const)("a %s listing shows it on its card and its row, under its badges", async (_state, members, text) => {
    service(() => ({ ...lamp, ...members }));
    const user = userEvent.setup();
    showListings();
    const card = (await screen.findByRole("heading", { name: "Desk lamp" })).closest<HTMLElement>("[data-slot=listing-card]")!;
    expect(syncLine(card)).toHaveTextContent(text);
    // Under the badges, in the text layer: the card keeps its layout.
    expect(syncLine(card)!.previousElementSibling?.querySelector("[data-slot=status-badge]")).not.toBeNull();

    await user.click(screen.getByRole("button", { name: "Table" }));
    const row = (await screen.findAllByRole("row"))[1];
    expect(within(row).getAllByRole("cell")[2].querySelector("[data-slot=status-badge]")).not.toBeNull();
    expect(syncLine(within(row).getAllByRole("cell")[2])).toHaveTextContent(text);
  });

  it("shows nothing for a listing only kept here", async () => {
    service(() => lamp);
    showListings();
    const card = (await screen.findByRole("heading", { name: "Desk lamp" })).closest<HTMLElement>("[data-slot=listing-card]")!;
    expect(syncLine(card)).toBeNull();
  });

  it("links a synced listing to its page on the marketplace, in a new window", async () => {
    service(() => ({ ...lamp, syncState: "SYNCED", externalUrl: "https://www.ebay.com/itm/110" }));
    showListings();
    const card = (await screen.findByRole("heading", { name: "Desk lamp" })).closest<HTMLElement>("[data-slot=listing-card]")!;
    const link = within(syncLine(card)!).getByRole("link", { name: "View on eBay" });
    expect(link).toHaveAttribute("href", "https://www.ebay.com/itm/110");
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
  });

  it("retries a failed listing from its card: its failed steps go again, then the listing is asked for", async () => {
    let listing: Listing = { ...lamp, syncState: "FAILED", syncError: "eBay: The category is not valid" };
    const fake = service(() => listing, {
      "GET /operations?state=FAILED&listingId=7": () =>
        json({ operations: [{ id: 31, listingId: 7, marketplace: "EBAY", action: "PUBLISH", state: "FAILED", attempts: 5 }] }),
      "POST /operations/31/retry": () => {
        listing = { ...listing, syncState: "PENDING", syncError: undefined };
        return json({ id: 31, listingId: 7, marketplace: "EBAY", action: "PUBLISH", state: "PENDING", attempts: 5 });
      },
    });
    const user = userEvent.setup();
    showListings();
    const card = (await screen.findByRole("heading", { name: "Desk lamp" })).closest<HTMLElement>("[data-slot=listing-card]")!;
    await user.click(within(card).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(syncLine(card)).toHaveTextContent("Sending to eBay"));
    expect(fake.sent().slice(-3)).toEqual(["GET /operations?state=FAILED&listingId=7", "POST /operations/31/retry", "GET /listings/7"]);
    expect(await screen.findByText('Sending "Desk lamp" to eBay again')).toBeInTheDocument();
  });

  it("shows why a retry was refused", async () => {
    service(() => ({ ...lamp, syncState: "FAILED", syncError: "eBay: The category is not valid" }), {
      "GET /operations?state=FAILED&listingId=7": () => json({ operations: [{ id: 31, listingId: 7, marketplace: "EBAY", action: "PUBLISH", state: "FAILED", attempts: 5 }] }),
      "POST /operations/31/retry": () => json({ message: "Operation 31 is not FAILED" }, 409),
    });
    const user = userEvent.setup();
    showListings();
    const card = (await screen.findByRole("heading", { name: "Desk lamp" })).closest<HTMLElement>("[data-slot=listing-card]")!;
    await user.click(within(card).getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("Operation 31 is not FAILED")).toBeInTheDocument();
  });
});

describe("the sync state in a listing's details", () => {
  it("shows a failure's reason in full, and Retry", async () => {
    let listing: Listing = { ...lamp, syncState: "FAILED", syncError: "eBay: The item specific Brand is missing for this category" };
    const fake = service(() => listing, {
      "GET /operations?state=FAILED&listingId=7": () =>
        json({ operations: [{ id: "31", listingId: "7", marketplace: "EBAY", action: "REVISE", state: "FAILED", attempts: 2 }] }),
      "POST /operations/31/retry": () => {
        listing = { ...listing, syncState: "SYNCED", externalUrl: "https://www.ebay.com/itm/110" };
        return json({});
      },
    });
    const user = userEvent.setup();
    showDetails();
    const header = (await screen.findByRole("heading", { level: 1, name: "Desk lamp" })).closest("header")!;
    expect(syncLine(header)).toHaveTextContent("Failed on eBay: The item specific Brand is missing for this category");
    await user.click(within(header).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(within(header).getByRole("link", { name: "View on eBay" })).toBeInTheDocument());
    expect(fake.changes()).toEqual([{ method: "POST", path: "/operations/31/retry" }]);
  });

  it("asks for a listing on its way to the marketplace again until it arrives", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let listing: Listing = { ...lamp, syncState: "PENDING" };
    const fake = service(() => listing);
    showDetails();
    const header = (await screen.findByRole("heading", { level: 1, name: "Desk lamp" })).closest("header")!;
    expect(syncLine(header)).toHaveTextContent("Sending to eBay");
    listing = { ...listing, syncState: "SYNCED", externalUrl: "https://www.ebay.com/itm/110" };
    await vi.advanceTimersByTimeAsync(5_000);
    await waitFor(() => expect(syncLine(header)).toHaveTextContent("View on eBay"));
    const asked = fake.sent().filter((call) => call === "GET /listings/7").length;
    await vi.advanceTimersByTimeAsync(15_000);
    expect(fake.sent().filter((call) => call === "GET /listings/7").length).toBe(asked);
  });

  it("names the marketplace's steps in the history", async () => {
    service(() => ({ ...lamp, syncState: "FAILED", syncError: "eBay: The category is not valid" }), {
      "GET /listings/7/history": () =>
        json([
          { at: "2026-12-01T10:00:00Z", event: "PUBLISHED" },
          { at: "2026-12-01T10:00:05Z", event: "SYNCED", detail: "Published on eBay" },
          { at: "2026-12-02T10:00:00Z", event: "PRICE_CHANGED", detail: "18.00" },
          { at: "2026-12-02T10:00:05Z", event: "SYNC_FAILED", detail: "eBay: The category is not valid" },
          { at: "2026-12-03T10:00:00Z", event: "ENDED_BY_SYNC", detail: "Sold on Mercari, order 12-34567-89012" },
        ]),
    });
    showDetails();
    const events = await screen.findByRole("list", { name: "Events" });
    const entries = within(events)
      .getAllByRole("listitem")
      .map((item) => [...item.querySelectorAll("p")].slice(0, 2).map((p) => p.textContent));
    expect(entries.slice(1)).toEqual([
      ["Synced", "Published on eBay"],
      ["Price changed", "18.00"],
      ["Sync failed", "eBay: The category is not valid"],
      ["Ended by inventory sync", "Sold on Mercari, order 12-34567-89012"],
    ]);
    // A failed step stands out from the rest.
    expect(within(events).getAllByRole("listitem")[3].querySelector("span")).toHaveClass("bg-error");
  });
});
