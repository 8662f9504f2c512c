import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../../api/records";
import { fakeSyncService, json, type Answer } from "../../sync/fakeSyncService";
import { ListingDetailsPage } from "./ListingDetailsPage";
import { changedSaleMembers, saleFormFromListing } from "./saleForm";

const SOLD_AT = "2026-12-02T15:30:00.000Z";
const lamp: Listing = {
  id: "7",
  listingId: "LS-20261215-0007",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Desk lamp",
  price: 18,
  condition: "GOOD",
  status: "SOLD",
  soldPrice: 17.5,
  soldTo: "Ada",
  soldAt: SOLD_AT,
  fees: 2.62,
  shippingCost: 4,
  costOfGoods: 3.5,
};

function service(listing: Listing, more: Record<string, Answer> = {}) {
  return fakeSyncService({
    "GET /listings/7": () => json(listing),
    "GET /listings/7/history": () => json([]),
    [`GET /listings?pwid=${listing.pwid}`]: () => json([listing]),
    ...more,
  });
}

async function showDetails() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/listings/7"]}>
      <Routes>
        <Route path="/listings/:id" element={<ListingDetailsPage />} />
      </Routes>
    </MemoryRouter>,
  );
  await screen.findByRole("heading", { level: 1 });
  return user;
}

const sale = () => screen.getByRole("region", { name: "Sale" });
function lines(): Record<string, string | undefined> {
  return Object.fromEntries(within(sale()).getAllByRole("term").map((term) => [term.textContent, term.nextElementSibling?.textContent]));
}
const when = (iso: string) => new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" }).format(new Date(iso));
const dialog = () => screen.getByRole("dialog", { name: "Edit Sale" });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("a sold listing's own figures", () => {
  it("shows the day, what the marketplace and shipping took, the cost and the net", async () => {
    service(lamp);
    await showDetails();
    expect(lines()).toEqual({
      "Sold on": when(SOLD_AT),
      "Sale price": "$17.50",
      Fees: "-$2.62",
      Shipping: "-$4.00",
      Cost: "-$3.50own",
      // 17.50 - 2.62 - 4.00 - 3.50
      Net: "$7.38",
    });
    expect(screen.getByTestId("sale-net")).toHaveClass("text-success");
  });

  it("takes the item's share of its pallet's cost when it has no cost of its own", async () => {
    const fake = service(
      { ...lamp, costOfGoods: undefined, internalPalletId: "PAL 1" },
      {
        "GET /pallets/PAL%201": () =>
          json({ code: "PAL 1", totalCost: 40, split: "EQUAL", recorded: true, figures: {}, items: [{ pwid: "PWID7", title: "Desk lamp", listingIds: ["7"], cost: 12.25, costSource: "SHARE", status: "SOLD", price: 18 }] }),
      },
    );
    await showDetails();
    await waitFor(() => expect(lines().Cost).toBe("-$12.25pallet share"));
    expect(lines().Net).toBe("-$1.37");
    expect(screen.getByTestId("sale-net")).toHaveClass("text-error");
    expect(fake.sent()).toContain("GET /pallets/PAL%201");
    // The listing's own details lead to its pallet.
    expect(within(screen.getByRole("region", { name: "Details" })).getByRole("link", { name: "PAL 1" })).toHaveAttribute("href", "/pallets/PAL%201");
  });

  it.each<[string, Answer]>([
    ["a service without pallets", () => json({ message: "Not found" }, 404)],
    ["a pallet whose cost nobody recorded", () => json({ code: "PAL-1", totalCost: 0, split: "EQUAL", recorded: false, figures: {}, items: [{ pwid: "PWID7", listingIds: ["7"], cost: 0, costSource: "SHARE", status: "SOLD", price: 18 }] })],
  ])("leaves the cost out of the net, and says so, for %s", async (_name, answer) => {
    service({ ...lamp, costOfGoods: undefined, internalPalletId: "PAL-1" }, { "GET /pallets/PAL-1": answer });
    await showDetails();
    await waitFor(() => expect(lines().Cost).toBe("Not recorded"));
    expect(lines().Net).toBe("$10.88");
    expect(sale()).toHaveTextContent("Before the item's cost, which is not recorded.");
  });

  it("shows dashes for a sale recorded without its figures, and no panel before the sale", async () => {
    service({ ...lamp, soldAt: undefined, fees: undefined, shippingCost: undefined, costOfGoods: undefined });
    const { unmount } = render(
      <MemoryRouter initialEntries={["/listings/7"]}>
        <Routes>
          <Route path="/listings/:id" element={<ListingDetailsPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await screen.findByRole("region", { name: "Sale" });
    expect(lines()).toMatchObject({ "Sold on": "—", Fees: "—", Shipping: "—", Cost: "Not recorded", Net: "$17.50" });
    unmount();

    service({ ...lamp, status: "ACTIVE" });
    await showDetails();
    expect(screen.queryByRole("region", { name: "Sale" })).toBeNull();
  });
});

describe("editing a sale", () => {
  it("starts from the sale as recorded and sends only what changed, an emptied buyer as null", async () => {
    const fake = service(lamp, { "PATCH /listings/7/sale": (call) => json({ ...lamp, ...(call.body as object), soldTo: undefined }) });
    const user = await showDetails();
    await user.click(within(sale()).getByRole("button", { name: "Edit sale" }));
    const form = within(dialog());
    const soldOn = form.getByLabelText("Sold on");
    expect(soldOn).toHaveValue(saleFormFromListing(lamp).soldAt);
    expect(form.getByLabelText("Buyer")).toHaveValue("Ada");
    expect(form.getByLabelText("Fees")).toHaveValue(2.62);
    expect(form.getByLabelText("Shipping")).toHaveValue(4);

    await user.clear(form.getByLabelText("Buyer"));
    await user.clear(form.getByLabelText("Fees"));
    await user.type(form.getByLabelText("Fees"), "3.10");
    await user.click(form.getByRole("button", { name: "Save Sale" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()).toEqual([{ method: "PATCH", path: "/listings/7/sale", body: { soldTo: null, fees: 3.1 } }]);
    expect(lines().Fees).toBe("-$3.10");
    expect(screen.getByText('Saved the sale of "Desk lamp"')).toBeInTheDocument();
  });

  it("sends a new day as noon of that day where the seller is, so it stays that day", () => {
    const changes = changedSaleMembers(lamp, { ...saleFormFromListing(lamp), soldAt: "2026-12-05" });
    expect(Object.keys(changes)).toEqual(["soldAt"]);
    const at = new Date(changes.soldAt!);
    expect([at.getFullYear(), at.getMonth() + 1, at.getDate(), at.getHours()]).toEqual([2026, 12, 5, 12]);
  });

  it.each([
    ["negative fees", "Fees", "-1", "Fees must be 0 or more"],
    ["shipping with three decimals", "Shipping", "4.005", "Shipping can have at most two decimals"],
  ])("refuses %s and sends nothing", async (_name, label, typed, message) => {
    const fake = service(lamp);
    const user = await showDetails();
    await user.click(within(sale()).getByRole("button", { name: "Edit sale" }));
    const input = within(dialog()).getByLabelText(label);
    await user.clear(input);
    await user.type(input, typed);
    await user.click(within(dialog()).getByRole("button", { name: "Save Sale" }));
    expect(input).toHaveAttribute("aria-invalid", "true");
    expect(input).toHaveAccessibleDescription(expect.stringContaining(message));
    expect(fake.changes()).toEqual([]);
  });

  it("keeps a day once the sale has one", async () => {
    const fake = service(lamp);
    const user = await showDetails();
    await user.click(within(sale()).getByRole("button", { name: "Edit sale" }));
    await user.clear(within(dialog()).getByLabelText("Sold on"));
    await user.click(within(dialog()).getByRole("button", { name: "Save Sale" }));
    expect(within(dialog()).getByLabelText("Sold on")).toHaveAccessibleDescription("Choose the day it sold");
    expect(fake.changes()).toEqual([]);
  });

  it("shows the service's refusal in the dialog", async () => {
    service(lamp, { "PATCH /listings/7/sale": () => json({ message: "Only a sold listing has a sale to record" }, 409) });
    const user = await showDetails();
    await user.click(within(sale()).getByRole("button", { name: "Edit sale" }));
    await user.type(within(dialog()).getByLabelText("Shipping"), "5");
    await user.click(within(dialog()).getByRole("button", { name: "Save Sale" }));
    expect(await within(dialog()).findByRole("alert")).toHaveTextContent("Only a sold listing has a sale to record");
  });

  it("leaves Mark as Sold as it was: one prompt for the price, which alone is sent", async () => {
    const prompt = vi.spyOn(window, "prompt").mockReturnValue("17.50");
    const fake = service({ ...lamp, status: "ACTIVE" }, { "POST /listings/7/sold": () => json(lamp) });
    const user = await showDetails();
    await user.click(screen.getByRole("button", { name: "Mark as Sold" }));
    await screen.findByRole("region", { name: "Sale" });
    expect(prompt).toHaveBeenCalledWith("Enter sold price:", "18");
    expect(fake.changes()).toEqual([{ method: "POST", path: "/listings/7/sold", body: { soldPrice: 17.5 } }]);
  });
});
