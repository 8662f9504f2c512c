import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import { App } from "./App";

// Stand-in screens that count how often they are created.
const mounts = vi.hoisted(() => ({ count: {} as Record<string, number> }));
function screenStub(name: string) {
  return function Stub() {
    useEffect(() => {
      mounts.count[name] = (mounts.count[name] ?? 0) + 1;
    }, []);
    return <h1>{name} screen</h1>;
  };
}
vi.mock("../pages/dashboard/DashboardPage", () => ({ DashboardPage: screenStub("Dashboard") }));
vi.mock("../pages/listings/ListingsPage", () => ({ ListingsPage: screenStub("Listings") }));
vi.mock("../pages/templates/TemplatesPage", () => ({ TemplatesPage: screenStub("Templates") }));
vi.mock("../pages/analytics/AnalyticsPage", () => ({ AnalyticsPage: screenStub("Analytics") }));
vi.mock("../pages/settings/SettingsPage", () => ({ SettingsPage: screenStub("Settings") }));

function start(path: string) {
  window.history.replaceState(null, "", path);
  const entries = window.history.length;
  render(
    <BrowserRouter>
      <App />
    </BrowserRouter>,
  );
  return entries;
}

const desktop = () => screen.getByTestId("desktop-sidebar");

beforeEach(() => {
  mounts.count = {};
});

afterEach(() => window.history.replaceState(null, "", "/"));

describe("routes", () => {
  it.each([
    ["/", "Dashboard"],
    ["/listings", "Listings"],
    ["/templates", "Templates"],
    ["/analytics", "Analytics"],
    ["/settings", "Settings"],
  ])("%s shows the %s screen with its link active", (path, name) => {
    start(path);
    expect(screen.getByRole("heading", { name: `${name} screen` })).toBeInTheDocument();
    const active = within(desktop()).getByRole("link", { current: "page" });
    expect(active).toHaveTextContent(name);
    expect(active).toHaveClass("bg-pw-yellow", "text-pw-black");
    expect(within(desktop()).getAllByRole("link", { current: false })).toHaveLength(4);
  });

  it.each(["/nothing", "/index.html", "/listings/42/extra"])(
    "%s is replaced by / without a new history entry",
    async (path) => {
      const entries = start(path);
      await waitFor(() => expect(window.location.pathname).toBe("/"));
      expect(screen.getByRole("heading", { name: "Dashboard screen" })).toBeInTheDocument();
      expect(window.history.length).toBe(entries);
    },
  );

  it("adds a history entry for another screen, but none for the screen already shown, which stays as it is", async () => {
    const entries = start("/listings");
    const user = userEvent.setup();

    await user.click(within(desktop()).getByRole("link", { name: "Listings" }));
    expect(window.history.length).toBe(entries);
    expect(mounts.count.Listings).toBe(1);

    await user.click(within(desktop()).getByRole("link", { name: "Templates" }));
    expect(window.location.pathname).toBe("/templates");
    expect(window.history.length).toBe(entries + 1);

    act(() => window.history.back());
    await waitFor(() => expect(screen.getByRole("heading", { name: "Listings screen" })).toBeInTheDocument());
    expect(mounts.count.Listings).toBe(2);
  });

  it("does nothing on Logout", async () => {
    const entries = start("/settings");
    await userEvent.click(within(desktop()).getByRole("button", { name: "Logout" }));
    expect(window.location.pathname).toBe("/settings");
    expect(window.history.length).toBe(entries);
    expect(mounts.count.Settings).toBe(1);
  });
});

describe("sidebar", () => {
  it("opens while the pointer is over the wide form", () => {
    start("/");
    const menu = screen.getByRole("button", { name: "Open navigation" });
    expect(menu).toHaveAttribute("aria-expanded", "false");
    fireEvent.mouseEnter(desktop());
    expect(menu).toHaveAttribute("aria-expanded", "true");
    fireEvent.mouseLeave(desktop());
    expect(menu).toHaveAttribute("aria-expanded", "false");
  });

  it("keeps the narrow drawer open while navigating until its close control is used", async () => {
    start("/");
    const user = userEvent.setup();
    expect(screen.queryByTestId("mobile-drawer")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Open navigation" }));
    const drawer = screen.getByTestId("mobile-drawer");
    await user.click(within(drawer).getByRole("link", { name: "Listings" }));
    expect(screen.getByRole("heading", { name: "Listings screen" })).toBeInTheDocument();
    expect(screen.getByTestId("mobile-drawer")).toBeInTheDocument();

    await user.click(within(drawer).getByRole("button", { name: "Close navigation" }));
    await waitFor(() => expect(screen.queryByTestId("mobile-drawer")).toBeNull());
  });
});
