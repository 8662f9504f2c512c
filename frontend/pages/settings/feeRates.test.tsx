import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeSyncService, json, type Answer } from "../../sync/fakeSyncService";
import { defaultSettings } from "./settingsDefaults";
import { SettingsPage } from "./SettingsPage";

// In the service's order, which is not the marketplaces' own, and with a code this build does not know.
const FEES = {
  AMAZON: { percent: 15, fixed: 0 },
  EBAY: { percent: 13.25, fixed: 0.3 },
  WHATNOT: { percent: 8, fixed: 0.3 },
  MERCARI: { percent: 10, fixed: 0.5 },
  FACEBOOK: { percent: 5, fixed: 0.4 },
  SHOPIFY: { percent: 2.9, fixed: 0.3 },
  OTHER: { percent: 0, fixed: 0 },
  ETSY: { percent: 6.5, fixed: 0.2 },
};

function service(fees: Answer = () => json(FEES), more: Record<string, Answer> = {}) {
  return fakeSyncService({
    "GET /settings": () => json(defaultSettings()),
    "GET /settings/fees": fees,
    ...more,
  });
}

async function showSettings() {
  const user = userEvent.setup();
  render(<SettingsPage />, { wrapper: MemoryRouter });
  await waitFor(() => expect(screen.queryByRole("status", { name: /^Loading/ })).toBeNull());
  return user;
}

const section = () => screen.getByRole("region", { name: "Marketplace fees" });
const percent = (name: string) => within(section()).getByRole("spinbutton", { name: `${name} percent of the sale` });
const fixed = (name: string) => within(section()).getByRole("spinbutton", { name: `${name} fixed amount per sale` });
const rows = () => within(section()).getAllByTestId(/^fee-[A-Z]/).map((row) => row.querySelector("p")?.textContent);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the marketplaces' fee rates", () => {
  it("lists every marketplace in its fixed order with its percent and fixed amount, and what a $100 sale pays", async () => {
    service();
    await showSettings();
    expect(rows()).toEqual(["eBay", "Amazon", "Whatnot", "Mercari", "Facebook", "Shopify", "Other", "ETSY"]);
    expect(percent("eBay")).toHaveValue(13.25);
    expect(fixed("eBay")).toHaveValue(0.3);
    expect(within(screen.getByTestId("fee-EBAY")).getByTestId("fee-example")).toHaveTextContent("A $100.00 sale pays $13.55");
    expect(within(screen.getByTestId("fee-ETSY")).getByTestId("fee-example")).toHaveTextContent("A $100.00 sale pays $6.70");
  });

  it("saves every marketplace's rate at once, those this build does not know included", async () => {
    const fake = service(() => json(FEES), { "PUT /settings/fees": (call) => json(call.body) });
    const user = await showSettings();
    await user.clear(percent("eBay"));
    await user.type(percent("eBay"), "12.9");
    await user.clear(fixed("Mercari"));
    await user.type(fixed("Mercari"), "0");
    expect(within(screen.getByTestId("fee-EBAY")).getByTestId("fee-example")).toHaveTextContent("A $100.00 sale pays $13.20");
    await user.click(within(section()).getByRole("button", { name: "Save Fees" }));

    expect(await within(section()).findByRole("button", { name: "Fees saved" })).toBeInTheDocument();
    expect(fake.changes()).toEqual([
      {
        method: "PUT",
        path: "/settings/fees",
        body: { ...FEES, EBAY: { percent: 12.9, fixed: 0.3 }, MERCARI: { percent: 10, fixed: 0 } },
      },
    ]);
    // The switches are saved apart, with their own button.
    expect(screen.getByRole("button", { name: "Save Changes" })).toBeEnabled();
  });

  it.each([
    ["a percent above 100", "percent", "100.5", "Percent must be from 0 to 100"],
    ["a negative percent", "percent", "-1", "Percent must be from 0 to 100"],
    ["a percent with three decimals", "percent", "13.255", "Percent can have at most two decimals"],
    ["an empty percent", "percent", "", "Percent is required"],
    ["a negative fixed amount", "fixed", "-0.3", "Fixed amount must be 0 or more"],
    ["a fixed amount with three decimals", "fixed", "0.305", "Fixed amount can have at most two decimals"],
  ])("refuses %s under its field and saves nothing", async (_name, member, typed, message) => {
    const fake = service();
    const user = await showSettings();
    const field = member === "percent" ? percent("Whatnot") : fixed("Whatnot");
    await user.clear(field);
    if (typed) await user.type(field, typed);
    await user.click(within(section()).getByRole("button", { name: "Save Fees" }));
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(field).toHaveAccessibleDescription(message);
    expect(field).toHaveFocus();
    expect(fake.changes()).toEqual([]);
  });

  it("says the save failed, with the service's reason, and keeps what was typed", async () => {
    service(() => json(FEES), { "PUT /settings/fees": () => json({ message: "EBAY.percent must be a number from 0 to 100" }, 400) });
    const user = await showSettings();
    await user.clear(percent("eBay"));
    await user.type(percent("eBay"), "14");
    await user.click(within(section()).getByRole("button", { name: "Save Fees" }));
    const alert = await within(section()).findByRole("alert");
    expect(alert).toHaveTextContent("Your fee rates were not saved");
    expect(alert).toHaveTextContent("EBAY.percent must be a number from 0 to 100.");
    expect(percent("eBay")).toHaveValue(14);
  });
});

describe("a service that has no fee rates to show", () => {
  it("says a service without fee rates keeps none, and the switches work as before", async () => {
    const fake = service(() => json({ message: "Not found" }, 404), { "PUT /settings": (call) => json(call.body) });
    const user = await showSettings();
    expect(section()).toHaveTextContent("This listing service keeps no fee rates yet");
    expect(within(section()).queryByRole("button")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Save Changes" }));
    await screen.findByText("Saved!");
    expect(fake.changes().map((call) => `${call.method} ${call.path}`)).toEqual(["PUT /settings"]);
  });

  it.each<[string, Answer]>([
    ["the service cannot be reached", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["the answer is not the fee rates", () => json({ EBAY: { percent: "13.25" } })],
    ["the answer is a list", () => json([FEES])],
  ])("offers to try again when %s", async (_name, answer) => {
    let calls = 0;
    service((call) => (++calls === 1 ? answer(call) : json(FEES)));
    const user = await showSettings();
    expect(section()).toHaveTextContent("The fee rates could not be loaded.");
    await user.click(within(section()).getByRole("button", { name: "Try Again" }));
    expect(await within(section()).findByRole("button", { name: "Save Fees" })).toBeInTheDocument();
    expect(percent("Amazon")).toHaveValue(15);
  });
});
