import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { fakeSyncService, json, unknownPath, unreachable, type Answer } from "../../sync/fakeSyncService";
import { PalletsPage } from "./PalletsPage";

const FIGURES = {
  items: 5,
  listed: 4,
  sold: 2,
  revenue: 1250.5,
  fees: 9.875,
  shippingCost: 14.5,
  costOfGoodsSold: 39,
  profit: -6.62,
  roi: -0.16974,
  sellThrough: 0.4,
  unsoldCost: 81,
  recovered: 45.62,
  recoveredRatio: 0.38017,
};
const HOME = {
  code: "PAL-12",
  name: "Home goods",
  supplier: "Midwest Surplus",
  purchasedAt: "2026-12-10",
  totalCost: 1200,
  split: "BY_PRICE",
  recorded: true,
  figures: FIGURES,
};
const NAMED_ONLY = {
  code: "P1BBY",
  totalCost: 0,
  split: "EQUAL",
  recorded: false,
  figures: { ...FIGURES, items: 1, listed: 1, sold: 0, revenue: 0, fees: 0, shippingCost: 0, costOfGoodsSold: 0, profit: 0, roi: null, sellThrough: 0, unsoldCost: 0, recovered: 0, recoveredRatio: null },
};

function service(more: Record<string, Answer> = {}, pallets: unknown[] = [HOME, NAMED_ONLY]) {
  return fakeSyncService({ "GET /pallets": () => json({ pallets }), ...more });
}

async function showPallets() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/pallets"]}>
      <PalletsPage />
    </MemoryRouter>,
  );
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading pallets" })).toBeNull());
  return user;
}

const card = (code: string) => screen.getByRole("article", { name: `Pallet ${code}` });
/** A card's labelled values, label to value, as a reader hears them. */
function facts(element: HTMLElement): Record<string, string | undefined> {
  return Object.fromEntries(within(element).getAllByRole("term").map((term) => [term.textContent, term.nextElementSibling?.textContent]));
}
const codes = () => screen.getAllByTestId("pallet").map((entry) => entry.getAttribute("aria-label"));
const dialog = () => screen.getByRole("dialog");

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the pallets list", () => {
  it("shows each pallet with what it cost, how it is split and what its items did", async () => {
    service();
    await showPallets();
    expect(screen.getByRole("heading", { level: 1, name: "Pallets" })).toBeInTheDocument();
    expect(codes()).toEqual(["Pallet PAL-12", "Pallet P1BBY"]);

    const home = card("PAL-12");
    expect(within(home).getByRole("link", { name: "PAL-12" })).toHaveAttribute("href", "/pallets/PAL-12");
    expect(home).toHaveTextContent("Home goods");
    expect(within(home).getByTestId("pallet-total-cost")).toHaveTextContent("$1,200.00");
    expect(facts(home)).toEqual({
      Supplier: "Midwest Surplus",
      Purchased: "Dec 10, 2026",
      Split: "Split by asking price",
      Items: "5",
      Listed: "4",
      Sold: "2",
      Revenue: "$1,250.50",
      // A total keeps a third decimal where it has one.
      Fees: "$9.875",
      Shipping: "$14.50",
      Profit: "-$6.62",
      "Return on cost": "-17.0%",
      "Sell-through": "40.0%",
    });
    expect(within(home).getByText("-$6.62")).toHaveClass("text-error");
    expect(within(home).getByRole("button", { name: "Edit pallet PAL-12" })).toBeInTheDocument();
    expect(within(home).queryByRole("button", { name: /Record cost/ })).toBeNull();
  });

  it("offers to record the cost of a pallet that listings name without a record", async () => {
    service();
    await showPallets();
    const named = card("P1BBY");
    expect(named).toHaveTextContent("No cost recorded");
    expect(within(named).getByTestId("pallet-total-cost")).toHaveTextContent("—");
    expect(facts(named)).toMatchObject({ Supplier: "—", Purchased: "—", Split: "Split equally", "Return on cost": "—" });
    expect(within(named).getAllByRole("button").map((button) => button.textContent)).toEqual(["Record cost"]);
  });

  it("adds up the pallets in the tiles", async () => {
    service();
    await showPallets();
    const tiles = screen.getByRole("group", { name: "All pallets" });
    const tile = (caption: string) => within(tiles).getByText(caption, { selector: "p" }).nextElementSibling?.textContent;
    expect(["Pallets", "Total cost", "Recovered", "Profit"].map(tile)).toEqual(["2", "$1,200.00", "$45.62", "-$6.62"]);
  });

  it("says so when there are no pallets", async () => {
    service({}, []);
    await showPallets();
    expect(screen.getByText("No pallets yet")).toBeInTheDocument();
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it.each([
    ["the service cannot be reached", unreachable],
    ["the service keeps no pallets (an older service)", unknownPath],
    ["the answer is no list", () => json({ pallets: "many" })],
  ])("shows the samples and the notice when %s", async (_name, answer) => {
    fakeSyncService({ "GET /pallets": answer });
    await showPallets();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(codes()).toEqual(["Pallet PAL-2026-12", "Pallet PAL-2026-11", "Pallet P1BBY"]);
    expect(errors).toHaveBeenCalledWith("Failed to load pallets:", expect.anything());
  });

  it("loads again on Refresh", async () => {
    const fake = service();
    const user = await showPallets();
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(fake.sent().filter((call) => call === "GET /pallets")).toHaveLength(2));
  });
});

describe("recording a pallet", () => {
  it("sends what was typed and shows the service's pallet in the list's order", async () => {
    const created = { ...HOME, code: "PAL-13", name: "Toys", supplier: undefined, purchasedAt: "2026-12-20", totalCost: 80.5, split: "EQUAL" };
    const fake = service({ "POST /pallets": () => json(created, 201) });
    const user = await showPallets();
    await user.click(screen.getByRole("button", { name: "New Pallet" }));
    expect(dialog()).toHaveAccessibleName("New Pallet");
    await user.type(within(dialog()).getByLabelText("Code"), " PAL-13 ");
    await user.type(within(dialog()).getByLabelText("Name"), "Toys");
    await user.type(within(dialog()).getByLabelText("Purchase date"), "2026-12-20");
    await user.type(within(dialog()).getByLabelText("Total cost"), "80.50");
    expect(within(dialog()).getByLabelText("Split")).toHaveValue("EQUAL");
    expect(within(dialog()).getAllByRole("option").map((option) => option.textContent)).toEqual(["Split equally", "Split by asking price"]);
    await user.click(within(dialog()).getByRole("button", { name: "Save Pallet" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()).toEqual([
      { method: "POST", path: "/pallets", body: { code: "PAL-13", name: "Toys", purchasedAt: "2026-12-20", totalCost: 80.5, split: "EQUAL" } },
    ]);
    expect(codes()).toEqual(["Pallet PAL-13", "Pallet PAL-12", "Pallet P1BBY"]);
    expect(screen.getByText("Saved pallet PAL-13")).toBeInTheDocument();
  });

  it.each<[string, { code?: string; cost?: string }, string, string]>([
    ["no code", { cost: "10" }, "Code", "Code is required"],
    ["a code longer than a listing's pallet", { code: "p".repeat(65), cost: "10" }, "Code", "Code must be at most 64 characters"],
    ["no total cost", { code: "PAL-13" }, "Total cost", "Total cost is required"],
    ["a negative total cost", { code: "PAL-13", cost: "-5" }, "Total cost", "Total cost must be 0 or more"],
    ["a cost with three decimals", { code: "PAL-13", cost: "5.555" }, "Total cost", "Total cost can have at most two decimals"],
  ])("refuses %s and sends nothing", async (_name, typed, label, message) => {
    const fake = service();
    const user = await showPallets();
    await user.click(screen.getByRole("button", { name: "New Pallet" }));
    if (typed.code) await user.type(within(dialog()).getByLabelText("Code"), typed.code);
    if (typed.cost) await user.type(within(dialog()).getByLabelText("Total cost"), typed.cost);
    await user.click(within(dialog()).getByRole("button", { name: "Save Pallet" }));
    const field = within(dialog()).getByLabelText(label);
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(field).toHaveAccessibleDescription(expect.stringContaining(message));
    expect(field).toHaveFocus();
    expect(fake.changes()).toEqual([]);
  });

  it("shows the service's refusal in the dialog and keeps what was typed", async () => {
    service({ "POST /pallets": () => json({ message: "A pallet with the code PAL-12 is recorded already" }, 409) });
    const user = await showPallets();
    await user.click(screen.getByRole("button", { name: "New Pallet" }));
    await user.type(within(dialog()).getByLabelText("Code"), "PAL-12");
    await user.type(within(dialog()).getByLabelText("Total cost"), "10");
    await user.click(within(dialog()).getByRole("button", { name: "Save Pallet" }));
    expect(await within(dialog()).findByRole("alert")).toHaveTextContent("A pallet with the code PAL-12 is recorded already");
    expect(within(dialog()).getByLabelText("Code")).toHaveValue("PAL-12");
  });

  it("records the cost of a named pallet under its own code, which cannot change", async () => {
    const recorded = { ...NAMED_ONLY, totalCost: 60, recorded: true, split: "BY_PRICE" };
    const fake = service({ "POST /pallets": () => json(recorded, 201) });
    const user = await showPallets();
    await user.click(within(card("P1BBY")).getByRole("button", { name: "Record cost of pallet P1BBY" }));
    expect(dialog()).toHaveAccessibleName("Record Cost of P1BBY");
    const code = within(dialog()).getByLabelText("Code");
    expect(code).toHaveValue("P1BBY");
    expect(code).toHaveAttribute("readonly");
    await user.type(within(dialog()).getByLabelText("Total cost"), "60");
    await user.selectOptions(within(dialog()).getByLabelText("Split"), "BY_PRICE");
    await user.click(within(dialog()).getByRole("button", { name: "Save Pallet" }));
    await waitFor(() => expect(within(card("P1BBY")).getByTestId("pallet-total-cost")).toHaveTextContent("$60.00"));
    expect(fake.changes()).toEqual([{ method: "POST", path: "/pallets", body: { code: "P1BBY", totalCost: 60, split: "BY_PRICE" } }]);
    expect(card("P1BBY")).not.toHaveTextContent("No cost recorded");
  });
});

describe("changing a pallet", () => {
  it("sends only what changed, an emptied member as null, and keeps the code", async () => {
    const fake = service({ "PATCH /pallets/PAL-12": () => json({ ...HOME, supplier: undefined, totalCost: 1100 }) });
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Edit pallet PAL-12" }));
    expect(dialog()).toHaveAccessibleName("Edit Pallet");
    expect(within(dialog()).getByLabelText("Code")).toHaveAttribute("readonly");
    expect(within(dialog()).getByLabelText("Purchase date")).toHaveValue("2026-12-10");
    expect(within(dialog()).getByLabelText("Split")).toHaveValue("BY_PRICE");
    await user.clear(within(dialog()).getByLabelText("Supplier"));
    const cost = within(dialog()).getByLabelText("Total cost");
    expect(cost).toHaveValue(1200);
    await user.clear(cost);
    await user.type(cost, "1100");
    await user.click(within(dialog()).getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(within(card("PAL-12")).getByTestId("pallet-total-cost")).toHaveTextContent("$1,100.00"));
    expect(fake.changes()).toEqual([{ method: "PATCH", path: "/pallets/PAL-12", body: { supplier: null, totalCost: 1100 } }]);
    expect(facts(card("PAL-12")).Supplier).toBe("—");
  });

  it("sends nothing when nothing changed", async () => {
    const fake = service();
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Edit pallet PAL-12" }));
    await user.click(within(dialog()).getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()).toEqual([]);
  });
});

describe("deleting a pallet's record", () => {
  it("asks first and sends nothing on Cancel", async () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const fake = service();
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Delete pallet PAL-12" }));
    expect(confirm).toHaveBeenCalledWith("Are you sure you want to delete the record of pallet PAL-12? Its listings keep their pallet code.");
    expect(fake.changes()).toEqual([]);
  });

  it("keeps a pallet that listings still name, unrecorded, as the service then reports it", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const fake = service({
      "DELETE /pallets/PAL-12": () => json(HOME),
      "GET /pallets/PAL-12": () => json({ ...NAMED_ONLY, code: "PAL-12", items: [] }),
    });
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Delete pallet PAL-12" }));
    await waitFor(() => expect(card("PAL-12")).toHaveTextContent("No cost recorded"));
    expect(fake.changes()).toEqual([{ method: "DELETE", path: "/pallets/PAL-12" }]);
    // Without a day it goes after the pallets that have one, then by code.
    expect(codes()).toEqual(["Pallet P1BBY", "Pallet PAL-12"]);
  });

  it("takes a pallet nothing names any more off the list", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    service({ "DELETE /pallets/PAL-12": () => json(HOME), "GET /pallets/PAL-12": () => json({ message: "Pallet not found" }, 404) });
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Delete pallet PAL-12" }));
    await waitFor(() => expect(codes()).toEqual(["Pallet P1BBY"]));
  });

  it("keeps the pallet and says why when the service refuses", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    service({ "DELETE /pallets/PAL-12": () => json({ message: "Database is busy" }, 503) });
    const user = await showPallets();
    await user.click(within(card("PAL-12")).getByRole("button", { name: "Delete pallet PAL-12" }));
    expect(await screen.findByText("Pallet PAL-12 was not deleted: Database is busy")).toBeInTheDocument();
    expect(codes()).toEqual(["Pallet PAL-12", "Pallet P1BBY"]);
    expect(errors).toHaveBeenCalledWith("Failed to delete pallet:", expect.anything());
  });
});
