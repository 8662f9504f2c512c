import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { refreshActivity } from "../sync/activityFeed";
import { fakeSyncService, json, unreachable, type Answer } from "../sync/fakeSyncService";
import { AppLayout } from "./AppLayout";

// The layout around a stand-in screen: what it shows on every screen comes from its own polling.
vi.mock("../pages/dashboard/DashboardPage", () => ({ DashboardPage: () => <h1>Dashboard screen</h1> }));

const ALERT = {
  id: "2",
  kind: "DOUBLE_SALE",
  pwid: "PWID7",
  listingIds: ["7", "8"],
  at: "2026-12-29T10:00:00Z",
  detail: "Sold twice: order 12-34567-89012 on eBay and order 98-76543-21098 on eBay",
};
const task = (id: string) => ({ id, listingId: "9", marketplace: "MERCARI", action: "END", reason: "Sold on eBay", createdAt: "2026-12-29T10:00:00Z" });

function service(routes: Record<string, Answer>) {
  return fakeSyncService({
    "GET /listings?pwid=PWID7": () =>
      json([
        { id: "7", marketplace: "EBAY", status: "SOLD" },
        { id: "8", marketplace: "EBAY", status: "SOLD" },
      ]),
    ...routes,
  });
}

async function showLayout() {
  await act(async () => {
    render(
      <MemoryRouter initialEntries={["/"]}>
        <AppLayout />
      </MemoryRouter>,
    );
  });
  await screen.findByRole("heading", { name: "Dashboard screen" });
}

const desktop = () => screen.getByTestId("desktop-sidebar");
const activityLink = () => within(desktop()).getByRole("link", { name: /^Activity/ });
const countBadge = () => activityLink().querySelector("[data-slot=nav-count]");

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the open tasks' count in the sidebar", () => {
  it("shows how many tasks are open, after Analytics and before Settings", async () => {
    service({ "GET /tasks": () => json({ tasks: [task("1"), task("2"), task("3")] }), "GET /alerts": () => json({ alerts: [] }) });
    await showLayout();
    await waitFor(() => expect(activityLink()).toHaveAccessibleName("Activity, 3 open tasks"));
    expect(countBadge()).toHaveTextContent("3");
    expect(activityLink()).toHaveAttribute("href", "/activity");
    const names = within(desktop()).getAllByRole("link").map((link) => link.getAttribute("href"));
    expect(names).toEqual(["/", "/listings", "/pallets", "/templates", "/analytics", "/activity", "/settings"]);
  });

  it.each([
    ["no task is open", () => json({ tasks: [] })],
    ["the service keeps no tasks (an older service)", () => json({ message: "Not found" }, 404)],
    ["the service cannot be reached", unreachable],
  ])("shows no count when %s", async (_name, answer) => {
    const fake = service({ "GET /tasks": answer, "GET /alerts": () => json({ alerts: [] }) });
    await showLayout();
    await waitFor(() => expect(fake.sent()).toContain("GET /tasks"));
    expect(countBadge()).toBeNull();
    expect(activityLink()).toHaveAccessibleName("Activity");
  });

  it("asks again every 30 s and at once after an action", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let open = [task("1")];
    const fake = service({ "GET /tasks": () => json({ tasks: open }), "GET /alerts": () => json({ alerts: [] }) });
    await showLayout();
    await waitFor(() => expect(countBadge()).toHaveTextContent("1"));
    const asked = () => fake.sent().filter((call) => call === "GET /tasks").length;
    expect(asked()).toBe(1);

    open = [task("1"), task("2")];
    await act(() => vi.advanceTimersByTimeAsync(29_000));
    expect(asked()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(asked()).toBe(2);
    await waitFor(() => expect(countBadge()).toHaveTextContent("2"));

    // Marking a task done elsewhere asks at once.
    open = [];
    await act(async () => refreshActivity());
    await waitFor(() => expect(countBadge()).toBeNull());
    expect(asked()).toBe(3);
  });

  it("keeps the count it had through a failed poll", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let reachable = true;
    service({
      "GET /tasks": () => (reachable ? json({ tasks: [task("1")] }) : unreachable()),
      "GET /alerts": () => json({ alerts: [] }),
    });
    await showLayout();
    await waitFor(() => expect(countBadge()).toHaveTextContent("1"));
    reachable = false;
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(countBadge()).toHaveTextContent("1");
  });
});

describe("the double-sale banner", () => {
  it("stands above the screen on every screen, naming both orders and the item's listings", async () => {
    service({ "GET /tasks": () => json({ tasks: [] }), "GET /alerts": () => json({ alerts: [ALERT] }) });
    await showLayout();
    const banner = await screen.findByRole("alert");
    expect(banner).toHaveTextContent("This item sold twice");
    expect(banner).toHaveTextContent(ALERT.detail);
    // Outside the screen's scrolling area, before it.
    const main = document.querySelector("main")!;
    expect(main.contains(banner)).toBe(false);
    expect(banner.compareDocumentPosition(main) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    const links = await within(banner).findAllByRole("link", { name: "eBay listing (Sold)" });
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["/listings/7", "/listings/8"]);
  });

  it("goes once dismissed, and a poll already on its way does not bring it back", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fake = service({
      "GET /tasks": () => json({ tasks: [] }),
      // The service still lists the alert, as an answer sent before the dismissal would.
      "GET /alerts": () => json({ alerts: [ALERT] }),
      "POST /alerts/2/dismiss": () => json({}),
    });
    await showLayout();
    const banner = await screen.findByRole("alert");
    await userEvent.setup({ advanceTimers: vi.advanceTimersByTime }).click(within(banner).getByRole("button", { name: "Dismiss" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(fake.changes()).toEqual([{ method: "POST", path: "/alerts/2/dismiss" }]);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("stays, with the service's reason, when the dismissal is refused", async () => {
    service({
      "GET /tasks": () => json({ tasks: [] }),
      "GET /alerts": () => json({ alerts: [ALERT] }),
      "POST /alerts/2/dismiss": () => json({ message: "Alert 2 is not known" }, 404),
    });
    await showLayout();
    const banner = await screen.findByRole("alert");
    await userEvent.click(within(banner).getByRole("button", { name: "Dismiss" }));
    expect(await within(banner).findByText("Alert 2 is not known")).toBeInTheDocument();
    expect(within(banner).getByRole("button", { name: "Dismiss" })).toBeEnabled();
  });

  it("shows double sales alone, leaving out what it cannot read", async () => {
    service({
      "GET /tasks": () => json({ tasks: [] }),
      "GET /alerts": () =>
        json({ alerts: [{ ...ALERT, id: "3", kind: "SOMETHING_NEW" }, { kind: "DOUBLE_SALE" }, null, "alert", ALERT] }),
    });
    await showLayout();
    await screen.findByRole("alert");
    expect(screen.getAllByRole("alert")).toHaveLength(1);
  });

  it("shows nothing from a service that keeps no alerts", async () => {
    const fake = service({ "GET /tasks": () => json({ tasks: [] }) });
    await showLayout();
    await waitFor(() => expect(fake.sent()).toContain("GET /alerts"));
    await act(async () => {});
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.querySelector("[data-slot=alert-banner]")?.childElementCount).toBe(0);
  });
});
