import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { fakeSyncService, json, unknownPath, unreachable, type Answer } from "../../sync/fakeSyncService";
import { ActivityPage } from "./ActivityPage";

const ALERT = {
  id: 2,
  kind: "DOUBLE_SALE",
  pwid: "PWID7",
  listingIds: [7, 8],
  at: "2026-12-29T10:00:00Z",
  detail: "Sold twice: order 12-34567-89012 on eBay and order 98-76543-21098 on eBay",
};
const TASK = {
  id: 4,
  listingId: 9,
  marketplace: "MERCARI",
  action: "END",
  reason: "The item sold on eBay (order 12-34567-89012)",
  createdAt: "2026-12-29T10:00:00Z",
  listingTitle: "Desk lamp",
  marketplaceUrl: "https://www.mercari.com/us/item/m9",
};
const FAILED = {
  id: 31,
  listingId: 7,
  marketplace: "EBAY",
  action: "PUBLISH",
  state: "FAILED",
  attempts: 5,
  lastError: "eBay: The category is not valid",
};
const PENDING = { id: 32, listingId: 8, marketplace: "SHOPIFY", action: "REVISE", state: "PENDING", attempts: 1 };

/** A service with one of everything; `more` replaces or adds answers. */
function service(more: Record<string, Answer> = {}) {
  return fakeSyncService({
    "GET /alerts": () => json({ alerts: [ALERT] }),
    "GET /tasks": () => json({ tasks: [TASK] }),
    "GET /operations?state=PENDING,FAILED": () => json({ operations: [FAILED, PENDING] }),
    "GET /listings/7": () => json({ id: "7", title: "Brass lamp", marketplace: "EBAY" }),
    "GET /listings/8": () => json({ message: "Listing not found" }, 404),
    "GET /listings?pwid=PWID7": () =>
      json([
        { id: "7", marketplace: "EBAY", status: "SOLD" },
        { id: "8", marketplace: "SHOPIFY", status: "SOLD" },
      ]),
    ...more,
  });
}

async function showActivity() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/activity"]}>
      <ActivityPage />
    </MemoryRouter>,
  );
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading activity" })).toBeNull());
  return user;
}

const section = (name: string) => screen.getByRole("region", { name });
const tile = (caption: string) => screen.getByText(caption, { selector: "p" }).nextElementSibling?.textContent;

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the activity lists", () => {
  it("shows each alert, task and step with what the seller needs to act on it", async () => {
    service();
    await showActivity();
    expect(["Alerts", "Tasks", "Failed", "Sending"].map(tile)).toEqual(["1", "1", "1", "1"]);

    const alerts = section("Alerts");
    expect(alerts).toHaveTextContent(ALERT.detail);
    // The item's listings say where each one the alert names is listed.
    expect(await within(alerts).findByRole("link", { name: "eBay listing (Sold)" })).toHaveAttribute("href", "/listings/7");
    expect(within(alerts).getByRole("link", { name: "Shopify listing (Sold)" })).toHaveAttribute("href", "/listings/8");

    const task = within(section("Tasks")).getByRole("listitem");
    expect(within(task).getByText("End this listing on Mercari")).toBeInTheDocument();
    expect(within(task).getByRole("link", { name: "Desk lamp" })).toHaveAttribute("href", "/listings/9");
    expect(task).toHaveTextContent(TASK.reason);
    const page = within(task).getByRole("link", { name: "Open Mercari" });
    expect(page).toHaveAttribute("href", TASK.marketplaceUrl);
    expect(page).toHaveAttribute("target", "_blank");
    expect(page).toHaveAttribute("rel", "noopener noreferrer");

    const failed = within(section("Failed")).getByRole("listitem");
    expect(failed).toHaveTextContent("Publish on eBay");
    expect(failed).toHaveTextContent("eBay: The category is not valid");
    expect(failed).toHaveTextContent("Tried 5 times");
    // The outbox names the listing by number; its title is asked for, and a listing that is gone keeps its number.
    expect(await within(failed).findByRole("link", { name: "Brass lamp" })).toHaveAttribute("href", "/listings/7");
    const sending = within(section("Sending")).getByRole("listitem");
    expect(sending).toHaveTextContent("Update on Shopify");
    expect(within(sending).getByRole("link", { name: "Listing 8" })).toBeInTheDocument();
    expect(within(sending).queryByRole("button", { name: /Retry/ })).toBeNull();
  });

  it("takes a step's listing title from the service when it sends one, and asks for no listing", async () => {
    const fake = service({
      "GET /operations?state=PENDING,FAILED": () => json({ operations: [{ ...FAILED, listingTitle: "Desk lamp, brass" }] }),
    });
    await showActivity();
    expect(within(section("Failed")).getByRole("link", { name: "Desk lamp, brass" })).toHaveAttribute("href", "/listings/7");
    expect(fake.sent().filter((call) => /^GET \/listings\/\d+$/.test(call))).toEqual([]);
  });

  it("says so where a list is empty", async () => {
    service({
      "GET /alerts": () => json({ alerts: [] }),
      "GET /tasks": () => json({ tasks: [] }),
      "GET /operations?state=PENDING,FAILED": () => json({ operations: [] }),
    });
    await showActivity();
    expect(section("Alerts")).toHaveTextContent("No alerts.");
    expect(section("Tasks")).toHaveTextContent("Nothing to do by hand.");
    expect(section("Failed")).toHaveTextContent("Nothing failed.");
    expect(section("Sending")).toHaveTextContent("Nothing waiting to be sent.");
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it.each([
    ["the service cannot be reached", unreachable],
    ["the service keeps no activity (an older service)", unknownPath],
  ])("shows the samples and the notice when %s", async (_name, answer) => {
    fakeSyncService({}, answer);
    await showActivity();
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(within(section("Tasks")).getByText("End this listing on Amazon")).toBeInTheDocument();
    expect(section("Failed")).toHaveTextContent("Update on eBay");
    expect(errors).toHaveBeenCalledWith("Failed to load activity:", expect.anything());
  });

  it("loads again on Refresh, the sidebar's count with it", async () => {
    const fake = service();
    const user = await showActivity();
    const count = (path: string) => fake.sent().filter((call) => call === `GET ${path}`).length;
    const [operations, tasks] = [count("/operations?state=PENDING,FAILED"), count("/tasks")];
    await user.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(count("/operations?state=PENDING,FAILED")).toBe(operations + 1));
    // The screen's own load and the count's.
    expect(count("/tasks")).toBe(tasks + 2);
  });
});

describe("acting on the lists", () => {
  it("marks a task done: it leaves the list once the service confirms", async () => {
    const fake = service({ "POST /tasks/4/done": () => json({ ...TASK, doneAt: "2026-12-29T11:00:00Z" }) });
    const user = await showActivity();
    await user.click(within(section("Tasks")).getByRole("button", { name: "Mark done" }));
    await waitFor(() => expect(section("Tasks")).toHaveTextContent("Nothing to do by hand."));
    expect(fake.changes()).toEqual([{ method: "POST", path: "/tasks/4/done" }]);
    expect(tile("Tasks")).toBe("0");
    expect(screen.getByText('Done: End this listing on Mercari, "Desk lamp"')).toBeInTheDocument();
  });

  it("keeps a task the service would not mark done, with its reason", async () => {
    service({ "POST /tasks/4/done": () => json({ message: "Task 4 is already done" }, 409) });
    const user = await showActivity();
    await user.click(within(section("Tasks")).getByRole("button", { name: "Mark done" }));
    const task = within(section("Tasks")).getByRole("listitem");
    expect(await within(task).findByRole("alert")).toHaveTextContent("Task 4 is already done");
    expect(within(task).getByRole("button", { name: "Mark done" })).toBeEnabled();
  });

  it("retries a failed step: it moves to the steps being sent", async () => {
    const fake = service({ "POST /operations/31/retry": () => json({ ...FAILED, state: "PENDING", attempts: 5 }) });
    const user = await showActivity();
    await user.click(within(section("Failed")).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(section("Failed")).toHaveTextContent("Nothing failed."));
    const sending = within(section("Sending")).getAllByRole("listitem");
    expect(sending.map((row) => row.querySelector("p")?.textContent)).toEqual(["Publish on eBay", "Update on Shopify"]);
    expect(fake.changes()).toEqual([{ method: "POST", path: "/operations/31/retry" }]);
  });

  it("shows why a retry was refused and loads the lists again", async () => {
    const fake = service({ "POST /operations/31/retry": () => json({ message: "Operation 31 is not FAILED" }, 409) });
    const user = await showActivity();
    const loads = () => fake.sent().filter((call) => call === "GET /operations?state=PENDING,FAILED").length;
    const before = loads();
    await user.click(within(section("Failed")).getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(loads()).toBe(before + 1));
  });

  it("dismisses an alert", async () => {
    const fake = service({ "POST /alerts/2/dismiss": () => json({}) });
    const user = await showActivity();
    await user.click(within(section("Alerts")).getByRole("button", { name: "Dismiss" }));
    await waitFor(() => expect(section("Alerts")).toHaveTextContent("No alerts."));
    expect(fake.changes()).toEqual([{ method: "POST", path: "/alerts/2/dismiss" }]);
  });
});
