import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { Listing } from "../../api/records";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { ListingsPage } from "./ListingsPage";
import { freshSampleListings } from "./sampleListings";

type Call = { method: string; path: string; body?: unknown };
type Handler = (call: Call) => Response | Promise<Response>;

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const down = () => Promise.reject(new TypeError("Failed to fetch"));

/** The service as the page sees it: every request goes through fetch. */
function fakeService(handler: Handler): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call: Call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
      if (typeof init?.body === "string") call.body = JSON.parse(init.body);
      calls.push(call);
      return handler(call);
    }),
  );
  return calls;
}

// Listings as the service holds them: ids of its own, one with a marketplace page.
const served: Listing[] = freshSampleListings(new Date("2026-02-09T14:03:11.512Z")).map((listing) => ({
  ...listing,
  id: `L${listing.id}`,
}));
served[1] = { ...served[1], price: 249, externalUrl: "https://www.mercari.com/us/item/m1" };

const listingsAnswer = (listings: Listing[]) => (call: Call) =>
  call.method === "GET" && call.path.startsWith("/listings") ? json(listings) : json({ message: "unexpected" }, 500);

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function DetailsStub() {
  return <p>Details of {useParams().id}</p>;
}

function renderPage() {
  render(
    <MemoryRouter initialEntries={["/listings"]}>
      <Routes>
        <Route path="/listings" element={<ListingsPage />} />
        <Route path="/listings/:id" element={<DetailsStub />} />
      </Routes>
    </MemoryRouter>,
  );
}

async function showPage() {
  const user = userEvent.setup();
  renderPage();
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading listings" })).toBeNull());
  return user;
}

function tiles(): Record<string, number> {
  const figures: Record<string, number> = {};
  for (const tile of document.querySelectorAll("[data-slot=count-tile]")) {
    const [label, count] = [...tile.querySelectorAll("p")].map((p) => p.textContent ?? "");
    figures[label] = Number(count);
  }
  return figures;
}

const titles = () => [...document.querySelectorAll("[data-slot=listing-card] h3")].map((h) => h.textContent);

function card(title: string): HTMLElement {
  return screen.getByRole("heading", { level: 3, name: title }).closest<HTMLElement>("[data-slot=listing-card]")!;
}

async function openMenu(user: ReturnType<typeof userEvent.setup>, title: string) {
  await user.click(within(card(title)).getByRole("button", { name: "Listing actions" }));
  return screen.getAllByRole("menu").at(-1)!;
}

describe("with the service unreachable", () => {
  it("shows the four samples, their figures and the notice, and logs the failure", async () => {
    fakeService(down);
    await showPage();

    expect(titles()).toHaveLength(4);
    expect(tiles()).toEqual({ Total: 4, Active: 2, Drafts: 1, Sold: 1, Ended: 0 });
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to load listings:", expect.any(TypeError));

    const sony = card("Sony WH-1000XM5 Wireless Noise Cancelling Headphones");
    expect(within(sony).getByText("$299.99")).toBeInTheDocument();
    expect(within(sony).getByText("$349.99")).toHaveClass("line-through");
    expect(within(card("Samsung Galaxy Watch 6 Classic 47mm")).getByText("$249.00")).toBeInTheDocument();
    expect(within(card("Nintendo Switch OLED Model - White")).getByText("0")).toBeInTheDocument();
    // Active listings run a border beam.
    const beams = [...document.querySelectorAll("[data-slot=listing-card]")].map(
      (body) => body.querySelector("[data-slot=border-beam]:not(.hidden)") !== null,
    );
    expect(beams).toEqual([true, false, true, false]);
  });

  it("ends both flows in their failure step and keeps the samples", async () => {
    fakeService(down);
    const user = await showPage();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    vi.spyOn(window, "prompt").mockReturnValue("180");

    await user.click(within(await openMenu(user, "Apple AirPods Pro 2nd Generation - Open Box")).getByText("Delete"));
    await user.click(within(await openMenu(user, "Apple AirPods Pro 2nd Generation - Open Box")).getByText("Mark as Sold"));

    await waitFor(() => expect(errors).toHaveBeenCalledWith("Failed to mark as sold:", expect.anything()));
    expect(errors).toHaveBeenCalledWith("Failed to delete listing:", expect.anything());
    expect(tiles()).toEqual({ Total: 4, Active: 2, Drafts: 1, Sold: 1, Ended: 0 });
  });
});

describe("search", () => {
  it.each([
    ["AIRPODS", ["Apple AirPods Pro 2nd Generation - Open Box"]],
    ["pwid000000004", ["Nintendo Switch OLED Model - White"]],
    [" Galaxy", ["Samsung Galaxy Watch 6 Classic 47mm"]],
  ])("%j narrows the cards without a request", async (text, expected) => {
    const calls = fakeService(listingsAnswer(served));
    const user = await showPage();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), text);
    expect(titles()).toEqual(expected);
    expect(calls).toHaveLength(1);
  });

  it("shows the empty state while the tiles keep counting every listing", async () => {
    fakeService(listingsAnswer(served));
    const user = await showPage();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "xyz");
    expect(screen.getByText("No listings found")).toBeInTheDocument();
    expect(screen.getByText("Try adjusting your search or filters")).toBeInTheDocument();
    expect(tiles()).toEqual({ Total: 4, Active: 2, Drafts: 1, Sold: 1, Ended: 0 });
  });

  it("keeps the search and the filters when switching to the table, without reloading", async () => {
    const calls = fakeService(listingsAnswer(served));
    const user = await showPage();
    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "s");
    await user.click(screen.getByRole("button", { name: "Table" }));
    const rows = screen.getAllByRole("row").slice(1);
    expect(rows.map((row) => within(row).getAllByRole("cell")[0].querySelector("p")?.textContent)).toEqual(
      served.filter((listing) => /s/i.test(listing.title + listing.pwid)).map((listing) => listing.title),
    );
    expect(screen.getByRole("textbox", { name: "Search listings" })).toHaveValue("s");
    expect(screen.getAllByRole("columnheader").map((th) => th.textContent)).toEqual([
      "Item",
      "Marketplace",
      "Status",
      "Condition",
      "Price",
      "Views",
      "Actions",
    ]);
    expect(calls).toHaveLength(1);
  });
});

describe("filters", () => {
  it("reload only when a value really changes", async () => {
    const calls = fakeService(listingsAnswer(served));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "Filters" }));
    const marketplace = screen.getByRole("combobox", { name: "Marketplace" });

    await user.selectOptions(marketplace, "EBAY");
    await user.selectOptions(marketplace, "EBAY");
    await user.click(screen.getByRole("button", { name: "Clear Filters" }));
    await user.click(screen.getByRole("button", { name: "Clear Filters" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "SOLD");

    await waitFor(() => expect(calls).toHaveLength(4));
    expect(calls.map((call) => call.path)).toEqual([
      "/listings",
      "/listings?marketplace=EBAY",
      "/listings",
      "/listings?status=SOLD",
    ]);
  });

  it("let a newer load win over a slower, older one", async () => {
    const answers: Array<(response: Response) => void> = [];
    fakeService(() => new Promise<Response>((resolve) => answers.push(resolve)));
    const user = userEvent.setup();
    renderPage();
    await user.click(screen.getByRole("button", { name: "Filters" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "DRAFT");
    await waitFor(() => expect(answers).toHaveLength(2));

    await act(async () => answers[1](json([served[3]])));
    await act(async () => answers[0](json(served)));

    await waitFor(() => expect(titles()).toEqual(["Nintendo Switch OLED Model - White"]));
    expect(tiles().Total).toBe(1);
  });
});

describe("listing actions", () => {
  it("deletes only after confirmation and removes the listing on success", async () => {
    let listings = [...served];
    const calls = fakeService((call) => {
      if (call.method === "DELETE") {
        listings = listings.filter((listing) => `/listings/${listing.id}` !== call.path);
        return json({ deleted: true });
      }
      return json(listings);
    });
    const user = await showPage();
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);

    await user.click(within(await openMenu(user, "Samsung Galaxy Watch 6 Classic 47mm")).getByText("Delete"));
    expect(confirm).toHaveBeenLastCalledWith("Are you sure you want to delete this listing?");
    expect(calls.filter((call) => call.method === "DELETE")).toEqual([]);

    await user.click(within(await openMenu(user, "Samsung Galaxy Watch 6 Classic 47mm")).getByText("Delete"));
    await waitFor(() => expect(titles()).not.toContain("Samsung Galaxy Watch 6 Classic 47mm"));
    expect(calls.filter((call) => call.method === "DELETE").map((call) => call.path)).toEqual(["/listings/L2"]);
    expect(tiles()).toEqual({ Total: 3, Active: 2, Drafts: 1, Sold: 0, Ended: 0 });
  });

  it("lets a deleted row leave the table", async () => {
    fakeService((call) => (call.method === "DELETE" ? json({}) : json(served)));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "Table" }));
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const row = screen.getByText("Samsung Galaxy Watch 6 Classic 47mm").closest("tr")!;
    await user.click(within(row).getByRole("button", { name: "Listing actions" }));
    await user.click(within(screen.getByRole("menu")).getByText("Delete"));

    await waitFor(() => expect(tiles().Total).toBe(3));
    await waitFor(() => expect(screen.queryByText("Samsung Galaxy Watch 6 Classic 47mm")).toBeNull(), { timeout: 3000 });
    expect(screen.getAllByRole("row")).toHaveLength(4);
  });

  it("keeps the listing when the service refuses the deletion", async () => {
    fakeService((call) => (call.method === "DELETE" ? json({ message: "Listing is locked" }, 409) : json(served)));
    const user = await showPage();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await user.click(within(await openMenu(user, "Samsung Galaxy Watch 6 Classic 47mm")).getByText("Delete"));
    await waitFor(() =>
      expect(errors).toHaveBeenCalledWith("Failed to delete listing:", expect.objectContaining({ status: 409 })),
    );
    expect(titles()).toContain("Samsung Galaxy Watch 6 Classic 47mm");
  });

  it.each([
    ["200abc", { soldPrice: 200 }],
    ["189.99", { soldPrice: 189.99 }],
  ])("sells with the answer %j and takes the service's record", async (answer, body) => {
    const calls = fakeService((call) =>
      call.method === "POST" ? json({ ...served[0], status: "SOLD", soldPrice: body.soldPrice }) : json(served),
    );
    const user = await showPage();
    const prompt = vi.spyOn(window, "prompt").mockReturnValue(answer);

    const menu = await openMenu(user, "Apple AirPods Pro 2nd Generation - Open Box");
    await user.click(within(menu).getByText("Mark as Sold"));
    expect(prompt).toHaveBeenCalledWith("Enter sold price:", "189.99");
    // The menu closes once the question is answered.
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());

    await waitFor(() => expect(tiles()).toEqual({ Total: 4, Active: 1, Drafts: 1, Sold: 2, Ended: 0 }));
    expect(calls.at(-1)).toEqual({ method: "POST", path: "/listings/L1/sold", body });
    const after = await openMenu(user, "Apple AirPods Pro 2nd Generation - Open Box");
    expect(within(after).queryByText("Mark as Sold")).toBeNull();
  });

  it.each([
    ["abc", true],
    ["-5", true],
    ["", false],
    [null, false],
  ])("sends nothing for the answer %j (refusal shown: %s)", async (answer, refused) => {
    const calls = fakeService(listingsAnswer(served));
    const user = await showPage();
    vi.spyOn(window, "prompt").mockReturnValue(answer);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    await user.click(within(await openMenu(user, "Apple AirPods Pro 2nd Generation - Open Box")).getByText("Mark as Sold"));
    expect(alert).toHaveBeenCalledTimes(refused ? 1 : 0);
    expect(calls.filter((call) => call.method === "POST")).toEqual([]);
  });

  it("offers the prefilled price in its shortest form", async () => {
    fakeService(listingsAnswer([{ ...served[0], price: 249 }]));
    const user = await showPage();
    const prompt = vi.spyOn(window, "prompt").mockReturnValue(null);
    await user.click(within(await openMenu(user, served[0].title)).getByText("Mark as Sold"));
    expect(prompt).toHaveBeenCalledWith("Enter sold price:", "249");
  });
});

describe("the action menu", () => {
  it("offers the entries that fit each listing", async () => {
    fakeService(
      listingsAnswer([
        served[0],
        served[1],
        { ...served[3], id: "bad", title: "Script address", externalUrl: "javascript:alert(1)" },
        { ...served[2], id: "ended", title: "Ended lamp", status: "ENDED" },
        { ...served[2], id: "relisted", title: "Relisted lamp", status: "RELISTED" },
      ]),
    );
    const user = await showPage();
    const entries = async (title: string) =>
      within(await openMenu(user, title))
        .getAllByRole("menuitem")
        .map((entry) => entry.textContent);

    const head = ["View Details", "Edit Listing"];
    const tail = ["Change Price", "List on Other Marketplaces"];
    // ACTIVE, SOLD, DRAFT, ENDED, RELISTED.
    expect(await entries(served[0].title)).toEqual([...head, "End Listing", ...tail, "Mark as Sold", "Delete"]);
    expect(await entries(served[1].title)).toEqual([...head, "View on Mercari", "Delete"]);
    expect(await entries("Script address")).toEqual([...head, "Publish", ...tail, "Delete"]);
    expect(await entries("Ended lamp")).toEqual([...head, "Publish", "Relist", ...tail, "Delete"]);
    expect(await entries("Relisted lamp")).toEqual([...head, "End Listing", ...tail, "Delete"]);
    // Five menus open at once: pressing elsewhere closed none of them.
    expect(screen.getAllByRole("menu")).toHaveLength(5);
  });

  it("closes at once when a search hands its card to another listing", async () => {
    fakeService(listingsAnswer(served));
    const user = await showPage();
    const first = card(served[0].title);
    await openMenu(user, served[0].title);

    await user.type(screen.getByRole("textbox", { name: "Search listings" }), "Samsung");
    // The same card now shows the next listing, with its menu closed and no
    // trace of the earlier listing's entries.
    expect(card(served[1].title)).toBe(first);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(within(first).getByRole("button", { name: "Listing actions" })).toHaveAttribute("aria-expanded", "false");
    expect(within(await openMenu(user, served[1].title)).getAllByRole("menuitem").map((entry) => entry.textContent)).toEqual([
      "View Details",
      "Edit Listing",
      "View on Mercari",
      "Delete",
    ]);
  });

  it("opens the marketplace page outside the app, the details on View and the edit dialog on Edit", async () => {
    fakeService(listingsAnswer(served));
    const user = await showPage();

    const link = within(await openMenu(user, served[1].title)).getByRole("menuitem", { name: "View on Mercari" });
    expect(link).toHaveAttribute("href", "https://www.mercari.com/us/item/m1");
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    await user.click(link);
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());

    await user.click(within(await openMenu(user, served[1].title)).getByText("Edit Listing"));
    const dialog = screen.getByRole("dialog", { name: "Edit Listing" });
    expect(within(dialog).getByLabelText("Title")).toHaveValue(served[1].title);
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));

    await user.click(within(await openMenu(user, served[1].title)).getByText("View Details"));
    expect(await screen.findByText(`Details of ${served[1].id}`)).toBeInTheDocument();
  });
});

describe("the new-listing dialog", () => {
  it("has its eight named controls and starts afresh on every opening", async () => {
    const calls = fakeService(listingsAnswer(served));
    const user = await showPage();
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const dialog = screen.getByRole("dialog", { name: "Create New Listing" });
    const form = dialog.querySelector("form")!;
    expect([...form.elements].map((element) => element.getAttribute("name")).filter(Boolean)).toEqual([
      "title",
      "marketplace",
      "price",
      "condition",
      "pwid",
      "internalPalletId",
      "costOfGoods",
      "description",
    ]);
    expect(within(dialog).getByLabelText("Marketplace")).toHaveValue("EBAY");
    expect(within(dialog).getByLabelText("Condition")).toHaveValue("NEW");

    await user.type(within(dialog).getByLabelText("Title"), "Lamp{Enter}");
    await user.selectOptions(within(dialog).getByLabelText("Condition"), "GOOD");
    await user.click(within(dialog).getByRole("button", { name: "Create Listing" }));
    expect(within(dialog).getByLabelText("Title")).toHaveValue("Lamp");
    expect(calls).toHaveLength(1);

    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByRole("button", { name: "New Listing" }));
    const reopened = screen.getByRole("dialog", { name: "Create New Listing" });
    expect(within(reopened).getByLabelText("Title")).toHaveValue("");
    expect(within(reopened).getByLabelText("Condition")).toHaveValue("NEW");
  });
});
