import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { SettingsPage } from "./SettingsPage";

let info: Mock;
beforeEach(() => {
  info = vi.spyOn(console, "info").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function summary(): string[] {
  return ["Connected", "Notifications", "Automation"].map(
    (caption) => screen.getByText(caption, { selector: "p" }).nextElementSibling?.textContent ?? "",
  );
}

const connectionCard = (marketplace: string) => screen.getByTestId(`connection-${marketplace}`);

describe("settings screen", () => {
  it("starts from the defaults and counts the switches as they change", async () => {
    render(<SettingsPage />);
    expect(summary()).toEqual(["3 / 6", "4 active", "3 enabled"]);
    const user = userEvent.setup();

    const lowStock = screen.getByRole("switch", { name: "Low Stock Alerts" });
    expect(lowStock).toHaveAttribute("aria-checked", "false");
    await user.click(lowStock);
    expect(lowStock).toHaveAttribute("aria-checked", "true");
    expect(summary()).toEqual(["3 / 6", "5 active", "3 enabled"]);

    await user.click(screen.getByRole("switch", { name: "Auto-Relist" }));
    expect(summary()).toEqual(["3 / 6", "5 active", "2 enabled"]);
    // The other switches of each group keep their values.
    expect(screen.getAllByRole("switch").map((s) => s.getAttribute("aria-checked"))).toEqual([
      ...["true", "true", "true", "true", "true"],
      ...["false", "false", "true", "true"],
    ]);
  });

  it("starts again from the defaults when shown again", async () => {
    const first = render(<SettingsPage />);
    await userEvent.click(screen.getByRole("switch", { name: "New Sale Alerts" }));
    expect(summary()[1]).toBe("3 active");
    first.unmount();
    render(<SettingsPage />);
    expect(summary()).toEqual(["3 / 6", "4 active", "3 enabled"]);
  });

  it("shows the connections as given", () => {
    render(<SettingsPage />);
    expect(connectionCard("EBAY")).toHaveTextContent("eBayfernhollow_electronics - Last synced 2 hours ago");
    expect(connectionCard("MERCARI")).toHaveTextContent("@fernhollow_deals - Last synced 30 min ago");
    expect(connectionCard("WHATNOT")).toHaveTextContent("WhatnotNot connected");
    expect(screen.queryByTestId("connection-OTHER")).toBeNull();
    expect(within(connectionCard("SHOPIFY")).getByRole("button", { name: "Connect" })).toBeInTheDocument();
  });

  it("only logs Connect and Sync", async () => {
    render(<SettingsPage />);
    const user = userEvent.setup();
    await user.click(within(connectionCard("WHATNOT")).getByRole("button", { name: "Connect" }));
    await user.click(within(connectionCard("AMAZON")).getByRole("button", { name: "Sync Amazon" }));
    expect(info.mock.calls).toEqual([
      ["Connect to:", "WHATNOT"],
      ["Sync:", "AMAZON"],
    ]);
    expect(summary()[0]).toBe("3 / 6");
  });

  it.each([
    [true, [["Disconnect from:", "EBAY"]]],
    [false, []],
  ])("asks before disconnecting (answer %s) and stays connected", async (answer, logged) => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    render(<SettingsPage />);
    await userEvent.click(within(connectionCard("EBAY")).getByRole("button", { name: "Disconnect" }));
    expect(confirm).toHaveBeenCalledWith("Disconnect from eBay?");
    expect(info.mock.calls).toEqual(logged);
    expect(connectionCard("EBAY")).toHaveTextContent("Last synced 2 hours ago");
  });

  it("acts out a save and keeps the switches", async () => {
    vi.useFakeTimers();
    render(<SettingsPage />);
    const button = () => screen.getByRole("button", { name: /Save Changes|Saving\.\.\.|Saved!/ });
    act(() => screen.getByRole("switch", { name: "Weekly Reports" }).click());
    act(() => button().click());
    expect(button()).toHaveTextContent("Saving...");
    expect(button()).toBeDisabled();
    act(() => vi.advanceTimersByTime(1000));
    expect(button()).toHaveTextContent("Saved!");
    expect(button()).toBeEnabled();
    act(() => vi.advanceTimersByTime(2000));
    expect(button()).toHaveTextContent("Save Changes");
    expect(summary()[1]).toBe("3 active");
  });

  it("shows a masked key, never a real one", () => {
    render(<SettingsPage />);
    expect(screen.getByTestId("api-key").textContent).toBe("pw_live_xxxxxxxxxxxxxxxxxxxx");
  });
});
