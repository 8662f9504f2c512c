import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { KeyboardShortcuts } from "../../shortcuts/KeyboardShortcuts";
import { fakeSyncService, json, unknownPath, unreachable, type Answer } from "../../sync/fakeSyncService";
import { PalletDetailsPage } from "./PalletDetailsPage";

const PALLET = {
  code: "PAL 12/B",
  name: "Home goods",
  supplier: "Midwest Surplus",
  purchasedAt: "2026-12-10",
  totalCost: 120,
  split: "EQUAL",
  recorded: true,
  figures: {
    items: 3,
    listed: 2,
    sold: 2,
    revenue: 70,
    fees: 9.88,
    shippingCost: 14.5,
    costOfGoodsSold: 66,
    profit: -20.38,
    roi: -0.30879,
    sellThrough: 0.66667,
    unsoldCost: 54,
    recovered: 45.62,
    recoveredRatio: 0.38017,
  },
  items: [
    { pwid: "PWID101", title: "Ceramic lamp", listingIds: [101], cost: 12, costSource: "OWN", status: "SOLD", price: 45, soldPrice: 42, fees: 5.87, shippingCost: 8.5, profit: 15.63 },
    { pwid: "PWID103", title: "Wool blanket", listingIds: ["104", "105"], cost: 54, costSource: "SHARE", status: "SOLD", price: 30, soldPrice: 28, fees: 4.01, shippingCost: 6, profit: -36.01 },
    { pwid: "PWID105", title: "Cutting board", listingIds: ["106"], cost: 54, costSource: "SHARE", status: "DRAFT", price: 18 },
  ],
};
// The code holds a space and a slash: the path and the route carry it escaped.
const PATH = "/pallets/PAL%2012%2FB";

function WhereAmI() {
  return <p>At the pallets list</p>;
}

function showDetails(path = PATH) {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/pallets" element={<WhereAmI />} />
        <Route path="/pallets/:code" element={<PalletDetailsPage />} />
      </Routes>
    </MemoryRouter>,
  );
  return user;
}

const loaded = () => screen.findByRole("heading", { level: 1 });
const region = (name: string) => screen.getByRole("region", { name });
function facts(element: HTMLElement): Record<string, string | undefined> {
  return Object.fromEntries(within(element).getAllByRole("term").map((term) => [term.textContent, term.nextElementSibling?.textContent]));
}
function itemRows(): string[][] {
  const rows = within(screen.getByRole("table", { name: "Items" })).getAllByRole("row").slice(1) as HTMLTableRowElement[];
  return rows.map((row) => [...row.cells].map((cell) => cell.textContent ?? ""));
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("a pallet's details", () => {
  it("lists its items with their own cost or share, status and what each sale earned", async () => {
    const fake = fakeSyncService({ [`GET ${PATH}`]: () => json(PALLET) });
    showDetails();
    expect(await loaded()).toHaveTextContent("PAL 12/B");
    expect(fake.sent()).toEqual([`GET ${PATH}`]);
    expect(screen.getByText("Home goods · Midwest Surplus")).toBeInTheDocument();
    expect(screen.getByText("Purchased Dec 10, 2026 · Split equally")).toBeInTheDocument();

    expect(itemRows()).toEqual([
      ["Ceramic lampPWID101", "$12.00own", "Sold", "$42.00", "$5.87", "$8.50", "$15.63"],
      ["Wool blanketPWID103", "$54.00share", "Sold", "$28.00", "$4.01", "$6.00", "-$36.01"],
      ["Cutting boardPWID105", "$54.00share", "Draft", "—", "—", "—", "—"],
    ]);
    // Each item leads to its first listing; a number from the service is taken as its id.
    expect(screen.getByRole("link", { name: "Ceramic lamp" })).toHaveAttribute("href", "/listings/101");
    expect(screen.getByRole("link", { name: "Wool blanket" })).toHaveAttribute("href", "/listings/104");
    expect(screen.getByText("-$36.01")).toHaveClass("text-error");
  });

  it("totals the pallet, with the cost still unsold and how much of the cost the sales brought back", async () => {
    fakeSyncService({ [`GET ${PATH}`]: () => json(PALLET) });
    showDetails();
    await loaded();
    expect(facts(region("Totals"))).toEqual({
      "Total cost": "$120.00",
      Items: "3",
      Listed: "2",
      Sold: "2",
      "Sell-through": "66.7%",
      Revenue: "$70.00",
      Fees: "$9.88",
      Shipping: "$14.50",
      "Cost of goods sold": "$66.00",
      Profit: "-$20.38",
      "Return on cost": "-30.9%",
      "Unsold cost": "$54.00",
      Recovered: "$45.62",
    });
    const recovery = region("Cost recovered");
    expect(within(recovery).getByTestId("pallet-recovered")).toHaveTextContent("38.0%");
    expect(recovery).toHaveTextContent("$45.62 of $120.00 brought back by sales, after fees and shipping");
    expect(within(recovery).getByRole("meter", { name: "Cost recovered" })).toHaveAttribute("aria-valuenow", "38");
  });

  it("offers to record the cost of a pallet that only listings name", async () => {
    const fake = fakeSyncService({
      [`GET ${PATH}`]: () => json({ ...PALLET, name: undefined, supplier: undefined, purchasedAt: undefined, recorded: false, totalCost: 0, figures: { ...PALLET.figures, recoveredRatio: null } }),
      "POST /pallets": (call) => json({ ...PALLET, ...(call.body as object), recorded: true }, 201),
    });
    const user = showDetails();
    await loaded();
    expect(screen.getByText("No cost recorded")).toBeInTheDocument();
    expect(region("Cost recovered")).toHaveTextContent("Record what the pallet cost");
    const actions = screen.getByRole("group", { name: "Pallet actions" });
    expect(within(actions).getAllByRole("button").map((button) => button.textContent)).toEqual(["Record cost"]);

    await user.click(within(actions).getByRole("button", { name: "Record cost" }));
    await user.type(within(screen.getByRole("dialog")).getByLabelText("Total cost"), "150");
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Save Pallet" }));
    // Recorded: the items' shares are asked for again.
    await waitFor(() => expect(fake.sent().filter((call) => call === `GET ${PATH}`)).toHaveLength(2));
    expect(fake.changes()).toEqual([{ method: "POST", path: "/pallets", body: { code: "PAL 12/B", totalCost: 150, split: "EQUAL" } }]);
  });

  it("saves an edit and asks again for the items, whose shares follow the new cost", async () => {
    let cost = 120;
    const fake = fakeSyncService({
      [`GET ${PATH}`]: () => json({ ...PALLET, totalCost: cost }),
      [`PATCH ${PATH}`]: (call) => {
        cost = (call.body as { totalCost: number }).totalCost;
        return json({ ...PALLET, totalCost: cost });
      },
    });
    const user = showDetails();
    await loaded();
    await user.click(screen.getByRole("button", { name: "Edit Pallet" }));
    const total = within(screen.getByRole("dialog")).getByLabelText("Total cost");
    await user.clear(total);
    await user.type(total, "90");
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(facts(region("Totals"))["Total cost"]).toBe("$90.00"));
    expect(fake.changes()).toEqual([{ method: "PATCH", path: PATH, body: { totalCost: 90 } }]);
    await waitFor(() => expect(fake.sent().filter((call) => call === `GET ${PATH}`)).toHaveLength(2));
  });

  it("goes back to the list once nothing names a deleted pallet", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    let gone = false;
    const fake = fakeSyncService({
      [`GET ${PATH}`]: () => (gone ? json({ message: "Pallet not found" }, 404) : json(PALLET)),
      [`DELETE ${PATH}`]: () => {
        gone = true;
        return json(PALLET);
      },
    });
    const user = showDetails();
    await loaded();
    await user.click(screen.getByRole("button", { name: "Delete" }));
    expect(await screen.findByText("At the pallets list")).toBeInTheDocument();
    expect(fake.changes()).toEqual([{ method: "DELETE", path: PATH }]);
  });
});

describe("the keyboard on a pallet's details", () => {
  it.each([
    ["Escape", "{Escape}"],
    ["Alt+Left", "{Alt>}{ArrowLeft}{/Alt}"],
  ])("%s goes back to the pallets as Back to Pallets does", async (_name, keys) => {
    fakeSyncService({ [`GET ${PATH}`]: () => json(PALLET) });
    render(
      <MemoryRouter initialEntries={[PATH]}>
        <KeyboardShortcuts />
        <Routes>
          <Route path="/pallets" element={<WhereAmI />} />
          <Route path="/pallets/:code" element={<PalletDetailsPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await loaded();
    await userEvent.keyboard(keys);
    expect(await screen.findByText("At the pallets list")).toBeInTheDocument();
  });
});

describe("a pallet that cannot be shown", () => {
  it("says it is not found when neither a record nor a listing names it", async () => {
    fakeSyncService({ [`GET ${PATH}`]: () => json({ message: "Pallet PAL 12/B not found" }, 404) });
    const user = showDetails();
    expect(await screen.findByRole("heading", { name: "Pallet not found" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Back to Pallets" }));
    expect(screen.getByText("At the pallets list")).toBeInTheDocument();
  });

  it.each<[string, Answer, string]>([
    ["the service cannot be reached", unreachable, "The listing service could not be reached."],
    ["the service fails", () => json({ message: "Database is busy" }, 503), "Database is busy"],
    ["the answer is no pallet", () => json([PALLET]), "The listing service sent an answer this screen cannot read."],
  ])("says why when %s, and tries again on request", async (_name, answer, reason) => {
    let calls = 0;
    fakeSyncService({ [`GET ${PATH}`]: (call) => (++calls === 1 ? answer(call) : json(PALLET)) });
    const user = showDetails();
    expect(await screen.findByRole("heading", { name: "The pallet could not be loaded" })).toBeInTheDocument();
    expect(screen.getByText(reason)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Try Again" }));
    expect(await screen.findByRole("heading", { level: 1, name: "PAL 12/B" })).toBeInTheDocument();
  });

  it.each([
    ["the service cannot be reached", unreachable],
    ["the service keeps no pallets (an older service)", unknownPath],
  ])("shows a sample pallet with the notice when %s", async (_name, answer) => {
    fakeSyncService({}, answer);
    showDetails("/pallets/PAL-2026-11");
    expect(await screen.findByRole("heading", { level: 1, name: "PAL-2026-11" })).toBeInTheDocument();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(itemRows()).toHaveLength(4);
  });
});
