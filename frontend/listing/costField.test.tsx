import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../api/records";
import { fakeSyncService, json } from "../sync/fakeSyncService";
import { CreateListingDialog, EditListingDialog } from "./CreateListingDialog";

const lamp: Listing = {
  id: "7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Desk lamp",
  price: 24,
  condition: "GOOD",
  status: "ACTIVE",
  internalPalletId: "PAL-1",
  costOfGoods: 3.5,
};

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function fillNewListing(cost: string) {
  const user = userEvent.setup();
  render(<CreateListingDialog isOpen onClose={() => {}} onCreated={() => {}} />);
  await user.type(screen.getByLabelText("Title"), "Desk lamp");
  await user.type(screen.getByLabelText("Price"), "24");
  await user.type(screen.getByLabelText("PWID"), "PWID7");
  if (cost) await user.type(screen.getByLabelText("Cost"), cost);
  await user.click(screen.getByRole("button", { name: "Create Listing" }));
  return user;
}

function showEdit(listing: Listing) {
  const saved = vi.fn();
  render(<EditListingDialog listing={listing} onClose={() => {}} onSaved={saved} />);
  return { user: userEvent.setup(), saved };
}

describe("the cost of a new listing", () => {
  it.each([
    ["a cost", "3.50", { costOfGoods: 3.5 }],
    ["a cost of nothing", "0", { costOfGoods: 0 }],
    ["no cost for an empty field", "", {}],
  ])("sends %s", async (_name, typed, extra) => {
    const fake = fakeSyncService({ "POST /listings": (call) => json({ ...lamp, ...(call.body as object), id: "9" }, 201) });
    await fillNewListing(typed);
    await waitFor(() => expect(fake.changes()).toHaveLength(1));
    expect(fake.changes()[0].body).toEqual({ title: "Desk lamp", marketplace: "EBAY", price: 24, condition: "NEW", pwid: "PWID7", ...extra });
  });

  it.each([
    ["a negative cost", "-1", "Cost must be 0 or more"],
    ["three decimals", "3.555", "Cost can have at most two decimals"],
  ])("refuses %s under the field and sends nothing", async (_name, typed, message) => {
    const fake = fakeSyncService({});
    await fillNewListing(typed);
    const cost = screen.getByLabelText("Cost");
    expect(cost).toHaveAttribute("aria-invalid", "true");
    expect(cost).toHaveAccessibleDescription(expect.stringContaining(message));
    expect(cost).toHaveFocus();
    expect(fake.calls).toEqual([]);
  });

  it("says that the item's other listings share the cost", () => {
    render(<CreateListingDialog isOpen onClose={() => {}} />);
    expect(screen.getByLabelText("Cost")).toHaveAccessibleDescription("Optional. The item's copies on other marketplaces share it.");
  });
});

describe("the cost of an edited listing", () => {
  it("shows the stored cost and sends a changed one alone", async () => {
    const fake = fakeSyncService({ "PATCH /listings/7": () => json({ ...lamp, costOfGoods: 4 }) });
    const { user, saved } = showEdit(lamp);
    const cost = screen.getByLabelText("Cost");
    expect(cost).toHaveValue(3.5);
    await user.clear(cost);
    await user.type(cost, "4");
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(fake.changes()).toEqual([{ method: "PATCH", path: "/listings/7", body: { costOfGoods: 4 } }]);
  });

  it("removes the cost with null when the field is emptied", async () => {
    const fake = fakeSyncService({ "PATCH /listings/7": () => json({ ...lamp, costOfGoods: undefined }) });
    const { user, saved } = showEdit(lamp);
    await user.clear(screen.getByLabelText("Cost"));
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(fake.changes()).toEqual([{ method: "PATCH", path: "/listings/7", body: { costOfGoods: null } }]);
  });

  it("sends nothing for a listing that had no cost and still has none", async () => {
    const fake = fakeSyncService({});
    const { user, saved } = showEdit({ ...lamp, costOfGoods: undefined });
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(saved).toHaveBeenCalled());
    expect(fake.calls).toEqual([]);
  });

  it("refuses a negative cost on a sold listing too, whose price cannot change", async () => {
    const fake = fakeSyncService({});
    const { user } = showEdit({ ...lamp, status: "SOLD", soldPrice: 20 });
    const cost = screen.getByLabelText("Cost");
    await user.clear(cost);
    await user.type(cost, "-2");
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    expect(cost).toHaveAccessibleDescription(expect.stringContaining("Cost must be 0 or more"));
    expect(fake.calls).toEqual([]);
  });
});
