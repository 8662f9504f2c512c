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
// Only one test opens a listing's details: it holds that chunk back to see
// what stands in for a screen meanwhile, then lets it fail.
const stall = vi.hoisted(() => ({ until: Promise.resolve() }));
vi.mock("../pages/listing-details/ListingDetailsPage", async () => {
  await stall.until;
  return { ListingDetailsPage: screenStub("Listing details") };
});
vi.mock("../pages/settings/SettingsPage", () => ({ SettingsPage: screenStub("Settings") }));
vi.mock("../pages/activity/ActivityPage", () => ({ ActivityPage: screenStub("Activity") }));
vi.mock("../pages/pallets/PalletsPage", () => ({ PalletsPage: screenStub("Pallets") }));

// Screens arrive as chunks: the render is awaited so that React can retry a
// screen whose chunk came in.
async function start(path: string) {
  window.history.replaceState(null, "", path);
  const entries = window.history.length;
  await act(async () => {
    render(
      <BrowserRouter>
        <App />
      </BrowserRouter>,
    );
  });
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
    ["/pallets", "Pallets"],
    ["/templates", "Templates"],
    ["/analytics", "Analytics"],
    ["/activity", "Activity"],
    ["/settings", "Settings"],
  ])("%s shows the %s screen with its link active", async (path, name) => {
    await start(path);
    expect(await screen.findByRole("heading", { name: `${name} screen` })).toBeInTheDocument();
    const active = within(desktop()).getByRole("link", { current: "page" });
    expect(active).toHaveTextContent(name);
    expect(active).toHaveClass("bg-pw-yellow", "text-pw-black");
    expect(within(desktop()).getAllByRole("link", { current: false })).toHaveLength(6);
  });

  it.each(["/nothing", "/index.html", "/listings/42/extra"])(
    "%s is replaced by / without a new history entry",
    async (path) => {
      const entries = await start(path);
      await waitFor(() => expect(window.location.pathname).toBe("/"));
      expect(await screen.findByRole("heading", { name: "Dashboard screen" })).toBeInTheDocument();
      expect(window.history.length).toBe(entries);
    },
  );

  it("adds a history entry for another screen, but none for the screen already shown, which stays as it is", async () => {
    const entries = await start("/listings");
    const user = userEvent.setup();
    await screen.findByRole("heading", { name: "Listings screen" });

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

  it("keeps the sidebar and shows the turning refresh icon while a screen's chunk is on its way, and says so if it never comes", async () => {
    let fail = () => {};
    stall.until = new Promise<void>((_, reject) => (fail = () => reject(new Error("chunk gone"))));
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    await start("/listings/7");
    const loading = await screen.findByRole("status", { name: "Loading" });
    expect(loading.querySelector("svg.animate-spin")).not.toBeNull();
    expect(loading.closest("main")).not.toBeNull();
    expect(within(desktop()).getAllByRole("link")).toHaveLength(7);

    await act(async () => fail());
    expect(await screen.findByRole("alert")).toHaveTextContent("This screen could not be loaded.");
    expect(screen.getByRole("button", { name: "Reload" })).toBeInTheDocument();
    expect(within(desktop()).getAllByRole("link")).toHaveLength(7);
    quiet.mockRestore();
  });

  it("does nothing on Logout", async () => {
    const entries = await start("/settings");
    await screen.findByRole("heading", { name: "Settings screen" });
    await userEvent.click(within(desktop()).getByRole("button", { name: "Logout" }));
    expect(window.location.pathname).toBe("/settings");
    expect(window.history.length).toBe(entries);
    expect(mounts.count.Settings).toBe(1);
  });
});

describe("sidebar", () => {
  it("opens while the pointer is over the wide form", async () => {
    await start("/");
    const menu = screen.getByRole("button", { name: "Open navigation" });
    expect(menu).toHaveAttribute("aria-expanded", "false");
    fireEvent.mouseEnter(desktop());
    expect(menu).toHaveAttribute("aria-expanded", "true");
    fireEvent.mouseLeave(desktop());
    expect(menu).toHaveAttribute("aria-expanded", "false");
  });

  it("keeps the narrow drawer open while navigating until its close control is used", async () => {
    await start("/");
    const user = userEvent.setup();
    expect(screen.queryByTestId("mobile-drawer")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Open navigation" }));
    const drawer = screen.getByTestId("mobile-drawer");
    await user.click(within(drawer).getByRole("link", { name: "Listings" }));
    expect(await screen.findByRole("heading", { name: "Listings screen" })).toBeInTheDocument();
    expect(screen.getByTestId("mobile-drawer")).toBeInTheDocument();

    await user.click(within(drawer).getByRole("button", { name: "Close navigation" }));
    await waitFor(() => expect(screen.queryByTestId("mobile-drawer")).toBeNull());
  });
});
