import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryRouter, Route, Routes } from "react-router";
import type { Listing } from "../../api/records";
import { KeyboardShortcuts } from "../../shortcuts/KeyboardShortcuts";
import { ListingsPage } from "./ListingsPage";

type Call = { method: string; path: string; body?: { action: string; ids: string[]; percent?: number } };

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const make = (id: string, title: string, status: Listing["status"]): Listing => ({
  id,
  pwid: `PWID${id}`,
  marketplace: "EBAY",
  title,
  price: 20,
  condition: "NEW",
  status,
});
const HELD = [make("1", "Desk lamp", "ACTIVE"), make("2", "Desk chair", "ACTIVE"), make("3", "Desk fan", "SOLD"), make("4", "Kettle", "ACTIVE")];

function fakeService(): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call: Call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
      if (typeof init?.body === "string") call.body = JSON.parse(init.body);
      calls.push(call);
      if (call.method === "GET") return json(HELD);
      const results = call.body!.ids.map((id) => {
        const held = HELD.find((listing) => listing.id === id)!;
        if (held.status === "SOLD") return { id, status: 409, message: "A sold listing cannot be ended" };
        return { id, status: 200, listing: { ...held, status: "ENDED" } };
      });
      return json({ results });
    }),
  );
  return calls;
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function showTable() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/listings"]}>
      <Routes>
        <Route path="/listings" element={<ListingsPage />} />
        <Route path="/listings/:id" element={<p>Details page</p>} />
      </Routes>
      <KeyboardShortcuts />
    </MemoryRouter>,
  );
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading listings" })).toBeNull());
  await user.click(screen.getByRole("button", { name: "Table" }));
  return user;
}

const box = (title: string) => screen.getByRole("checkbox", { name: `Select ${title}` });
const selectAll = () => screen.getByRole("checkbox", { name: "Select all visible listings" });

describe("selecting listings in the table", () => {
  it("selects all visible after a search, ends them, reports the refused one and keeps it selected", async () => {
    const calls = fakeService();
    const user = await showTable();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "desk");
    await user.click(selectAll());
    const bar = screen.getByRole("region", { name: "Selected listings" });
    expect(within(bar).getByText("3 selected")).toBeInTheDocument();

    await user.click(within(bar).getByRole("button", { name: "End" }));
    await waitFor(() => expect(within(bar).getByText("1 selected")).toBeInTheDocument());
    expect(calls.filter((call) => call.method === "POST").map((call) => call.body)).toEqual([{ action: "end", ids: ["1", "2", "3"] }]);
    expect(within(bar).getByRole("region", { name: "Refused listings" })).toHaveTextContent("Desk fan: A sold listing cannot be ended");
    expect(box("Desk fan")).toBeChecked();
    expect(box("Desk lamp")).not.toBeChecked();
    expect(screen.getAllByText("Ended").length).toBeGreaterThanOrEqual(2);
  });

  it("Shift+click ticks a range; a search that hides a ticked row drops it for good", async () => {
    fakeService();
    const user = await showTable();
    await user.click(box("Desk lamp"));
    await user.keyboard("{Shift>}");
    await user.click(box("Desk fan"));
    await user.keyboard("{/Shift}");
    expect([box("Desk lamp"), box("Desk chair"), box("Desk fan")].every((item) => (item as HTMLInputElement).checked)).toBe(true);
    expect(box("Kettle")).not.toBeChecked();

    const search = screen.getByRole("textbox", { name: "Search listings" });
    await user.type(search, "lamp");
    expect(screen.getByText("1 selected")).toBeInTheDocument();
    await user.clear(search);
    expect(box("Desk lamp")).toBeChecked();
    expect(box("Desk chair")).not.toBeChecked();
  });

  it("asks once, naming the count, before a bulk delete; Cancel sends nothing", async () => {
    const calls = fakeService();
    const user = await showTable();
    await user.click(selectAll());
    await user.click(screen.getByRole("button", { name: "Delete" }));
    const dialog = screen.getByRole("dialog", { name: "Delete Listings" });
    expect(dialog).toHaveTextContent("Delete 4 listings?");
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(calls.filter((call) => call.method === "POST")).toEqual([]);
  });
});

describe("selecting listings in the card view", () => {
  async function showCards() {
    const user = await showTable();
    await user.click(screen.getByRole("button", { name: "Cards" }));
    return user;
  }
  const shown = (item: HTMLElement) => item.classList.contains("opacity-100");

  it("ticks a Shift range of cards, which the table then shows ticked too", async () => {
    fakeService();
    const user = await showCards();
    // At rest no card shows its box; once one is ticked, all do.
    expect(shown(box("Desk chair"))).toBe(false);
    await user.click(box("Desk lamp"));
    expect(shown(box("Desk chair"))).toBe(true);
    await user.keyboard("{Shift>}");
    await user.click(box("Desk fan"));
    await user.keyboard("{/Shift}");
    expect(screen.getByRole("region", { name: "Selected listings" })).toHaveTextContent("3 selected");
    expect(document.querySelectorAll("[data-slot=listing-card][data-selected]")).toHaveLength(3);

    await user.click(screen.getByRole("button", { name: "Table" }));
    expect([box("Desk lamp"), box("Desk chair"), box("Desk fan")].every((item) => (item as HTMLInputElement).checked)).toBe(true);
    expect(box("Kettle")).not.toBeChecked();
    await user.click(box("Desk chair"));
    await user.click(screen.getByRole("button", { name: "Cards" }));
    expect(box("Desk chair")).not.toBeChecked();
    expect(box("Desk fan")).toBeChecked();
  });

  it("selects every visible card from the bar and ends them; the refused card stays ticked", async () => {
    const calls = fakeService();
    const user = await showCards();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "desk");
    await user.click(box("Desk lamp"));
    const bar = screen.getByRole("region", { name: "Selected listings" });
    await user.click(within(bar).getByRole("button", { name: "Select All 3" }));
    expect(within(bar).getByText("3 selected")).toBeInTheDocument();
    expect(within(bar).queryByRole("button", { name: /^Select All/ })).toBeNull();

    await user.click(within(bar).getByRole("button", { name: "End" }));
    await waitFor(() => expect(within(bar).getByText("1 selected")).toBeInTheDocument());
    expect(calls.filter((call) => call.method === "POST").map((call) => call.body)).toEqual([{ action: "end", ids: ["1", "2", "3"] }]);
    expect(box("Desk fan")).toBeChecked();
    expect(box("Desk lamp")).not.toBeChecked();
  });
});

describe("importing from the Listings screen", () => {
  it("shows the imported listings above the others without fetching the whole list again", async () => {
    const calls: Call[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string, init?: RequestInit) => {
        calls.push({ method: init?.method ?? "GET", path: url.replace(/^\/api/, "") });
        if ((init?.method ?? "GET") === "GET") return json(HELD);
        const { listings } = JSON.parse(init!.body as string) as { listings: Listing[] };
        return json({ created: listings.length, listings: listings.map((listing, i) => ({ ...listing, id: `n${i}`, status: "DRAFT" })) }, 201);
      }),
    );
    const user = await showTable();
    await user.click(screen.getByRole("button", { name: "Import CSV" }));
    const file = new File(["title,pwid,marketplace,condition,price\nFirst row,P1,EBAY,NEW,5\nSecond row,P2,EBAY,NEW,6\n"], "two.csv");
    await user.upload(screen.getByLabelText("CSV file"), file);
    await screen.findByText("2 rows; no problems found", undefined, { timeout: 5000 });
    await user.click(screen.getByRole("button", { name: "Import 2 Listings" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(await screen.findByText("Imported 2 listings as drafts.")).toBeInTheDocument();
    // New listings go above those already held (the table keeps the place in view, so the first may sit above it).
    const titles = [...document.querySelectorAll("tbody tr td:first-child p:first-child")].map((cell) => cell.textContent);
    expect(titles).toContain("First row");
    expect(titles.indexOf("First row")).toBeLessThan(titles.indexOf("Desk lamp"));
    expect(calls.filter((call) => call.method === "GET")).toHaveLength(1);
  });

  it("speaks of one row and one listing in the singular", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init?: RequestInit) => {
        if ((init?.method ?? "GET") === "GET") return json(HELD);
        const { listings } = JSON.parse(init!.body as string) as { listings: Listing[] };
        return json({ created: listings.length, listings: listings.map((listing, i) => ({ ...listing, id: `n${i}`, status: "DRAFT" })) }, 201);
      }),
    );
    const user = await showTable();
    await user.click(screen.getByRole("button", { name: "Import CSV" }));
    await user.upload(screen.getByLabelText("CSV file"), new File(["title,pwid,marketplace,condition,price\nOnly row,P1,EBAY,NEW,5\n"], "one.csv"));
    await screen.findByText("1 row; no problems found", undefined, { timeout: 5000 });
    await user.click(screen.getByRole("button", { name: "Import 1 Listing" }));
    expect(await screen.findByText("Imported 1 listing as drafts.")).toBeInTheDocument();
  });
});

describe("the table from the keyboard", () => {
  it("moves the focus row with the arrows, ticks it with Space and opens it with Enter", async () => {
    fakeService();
    const user = await showTable();
    await user.keyboard("{ArrowDown}{ArrowDown}");
    const focused = () => document.querySelector("tr[data-focused]");
    expect(focused()).toHaveTextContent("Desk chair");
    await user.keyboard(" ");
    expect(box("Desk chair")).toBeChecked();
    await user.keyboard("{ArrowUp}{Enter}");
    expect(await screen.findByText("Details page")).toBeInTheDocument();
  });

  it("leaves the keys to the search field while typing, and '/' focuses it", async () => {
    fakeService();
    const user = await showTable();
    await user.keyboard("/");
    const search = screen.getByRole("textbox", { name: "Search listings" });
    expect(search).toHaveFocus();
    await user.keyboard("a {ArrowDown}");
    expect(search).toHaveValue("a ");
    expect(document.querySelector("tr[data-focused]")).toBeNull();
  });

  it("Ctrl+N opens the new-listing dialog", async () => {
    fakeService();
    const user = await showTable();
    await user.keyboard("{Control>}n{/Control}");
    expect(screen.getByRole("dialog", { name: "Create New Listing" })).toBeInTheDocument();
  });
});
