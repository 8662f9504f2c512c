import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { ListingTemplate } from "../../api/records";
import { freshSampleTemplates } from "./sampleTemplates";
import { TemplatesPage } from "./TemplatesPage";

type Call = { method: string; path: string };
type Handler = (call: Call) => Response | Promise<Response>;

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const down = () => Promise.reject(new TypeError("Failed to fetch"));

/** The service as the page sees it: every request goes through fetch. */
function fakeService(handler: Handler): { calls: Call[]; fetch: Mock } {
  const calls: Call[] = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
    calls.push(call);
    return handler(call);
  });
  vi.stubGlobal("fetch", fetch);
  return { calls, fetch };
}

const live: ListingTemplate[] = freshSampleTemplates(new Date("2026-01-05T10:00:00.000Z")).map((t) => ({
  ...t,
  id: `t${t.id}`,
}));

function cardNames(section: string): string[] {
  const region = screen.queryByRole("region", { name: section });
  if (!region) return [];
  return within(region)
    .getAllByTestId("template-card")
    .map((card) => within(card).getByRole("heading", { level: 3 }).textContent ?? "");
}

function tiles() {
  return ["count-total-templates", "count-active", "count-inactive"].map((id) => Number(screen.getByTestId(id).textContent));
}

function card(name: string): HTMLElement {
  return screen.getByRole("heading", { level: 3, name }).closest<HTMLElement>("[data-testid=template-card]")!;
}

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

async function showPage() {
  const view = render(<TemplatesPage />);
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading templates" })).toBeNull());
  return view;
}

describe("with the service unreachable", () => {
  beforeEach(() => fakeService(down));

  it("shows the samples in two sections, the counts and the notice", async () => {
    await showPage();
    expect(cardNames("Active Templates")).toEqual(["Electronics - Open Box", "Phones - Like New", "Audio Equipment"]);
    expect(cardNames("Inactive Templates")).toEqual(["Gaming Consoles - Auction"]);
    expect(tiles()).toEqual([4, 3, 1]);
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to load templates:", expect.any(TypeError));
  });

  it("draws the chips, preview, tooltip and glow of each sample", async () => {
    await showPage();
    const first = card("Electronics - Open Box");
    expect(within(first).getByText("$0.00")).toHaveClass("text-pw-yellow");
    expect(first).toHaveTextContent("Handling: 1 days");
    expect(within(first).getByTestId("description-preview").textContent).toMatch(/It may show\.\.\.$/);
    expect(first).toHaveTextContent("Category: Consumer Electronics");
    expect(first).toHaveClass("shadow-yellow-glow");

    const third = card("Gaming Consoles - Auction");
    expect(third).not.toHaveTextContent("Shipping:");
    expect(third).not.toHaveTextContent("Handling:");
    expect(third).not.toHaveClass("shadow-yellow-glow");
    expect(within(third).getByRole("button", { name: "Activate" })).toHaveAttribute("title", "Activate");

    expect(card("Audio Equipment")).toHaveTextContent("Handling: 2 days");
  });

  it.each([
    ["phones", "", ["Phones - Like New"], [], [4, 1, 0]],
    ["", "WHATNOT", [], ["Gaming Consoles - Auction"], [4, 0, 1]],
  ])("narrows by search %j and filter %j without a request", async (search, filter, active, inactive, counts) => {
    const { calls } = fakeService(down);
    await showPage();
    const user = userEvent.setup();
    if (search) await user.type(screen.getByRole("textbox", { name: "Search templates" }), search);
    if (filter) await user.selectOptions(screen.getByRole("combobox", { name: "Marketplace filter" }), filter);
    expect(cardNames("Active Templates")).toEqual(active);
    expect(cardNames("Inactive Templates")).toEqual(inactive);
    expect(tiles()).toEqual(counts);
    expect(calls).toHaveLength(1);
  });

  it("searches names only", async () => {
    await showPage();
    await userEvent.type(screen.getByRole("textbox", { name: "Search templates" }), "bundle");
    expect(screen.getByText("No templates found")).toBeInTheDocument();
    expect(screen.getByText("Create a template to get started")).toBeInTheDocument();
  });

  it("acts on samples on the screen only: they are not the service's templates", async () => {
    const { calls } = fakeService(down);
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Electronics - Open Box")).getByRole("button", { name: "Deactivate" }));
    expect(cardNames("Inactive Templates")).toEqual(["Electronics - Open Box", "Gaming Consoles - Auction"]);
    expect(tiles()).toEqual([4, 2, 2]);
    await user.click(within(card("Audio Equipment")).getByRole("button", { name: "Delete" }));
    expect(tiles()).toEqual([3, 1, 2]);
    expect(calls.map((c) => c.method)).toEqual(["GET"]);
  });

  it("duplicates with distinct ids, and delete removes only the copy pressed", async () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Phones - Like New")).getByRole("button", { name: "Duplicate" }));
    await user.click(within(card("Phones - Like New")).getByRole("button", { name: "Duplicate" }));
    const copies = screen.getAllByTestId("template-card").filter((c) => c.textContent?.includes("Phones - Like New (Copy)"));
    expect(copies.map((c) => c.dataset.templateId)).toEqual(["2-copy", "2-copy-2"]);
    expect(cardNames("Active Templates").slice(-2)).toEqual(["Phones - Like New (Copy)", "Phones - Like New (Copy)"]);
    expect(tiles()).toEqual([6, 5, 1]);

    await user.click(within(copies[1]).getByRole("button", { name: "Deactivate" }));
    await user.click(within(copies[0]).getByRole("button", { name: "Delete" }));
    const left = screen.getAllByTestId("template-card").filter((c) => c.dataset.templateId?.startsWith("2-copy"));
    expect(left.map((c) => c.dataset.templateId)).toEqual(["2-copy-2"]);
    expect(cardNames("Inactive Templates")).toContain("Phones - Like New (Copy)");
  });
});

describe("with the service answering", () => {
  it("replaces a toggled template by the answer", async () => {
    const { calls } = fakeService(({ method }) => {
      if (method === "GET") return json(live);
      return json({ ...live[0], isActive: false, name: "Renamed by the service" });
    });
    await showPage();
    await userEvent.click(within(card("Electronics - Open Box")).getByRole("button", { name: "Deactivate" }));
    await waitFor(() => expect(cardNames("Inactive Templates")).toEqual(["Renamed by the service", "Gaming Consoles - Auction"]));
    expect(calls[1]).toEqual({ method: "POST", path: "/templates/t1/toggle-active" });
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
  });

  it("flips a failed toggle on the screen, logs it and shows the notice", async () => {
    fakeService(({ method }) => (method === "GET" ? json(live) : json({ message: "Service restarting" }, 503)));
    await showPage();
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
    await userEvent.click(within(card("Electronics - Open Box")).getByRole("button", { name: "Deactivate" }));
    await waitFor(() => expect(tiles()).toEqual([4, 2, 2]));
    expect(cardNames("Inactive Templates")).toEqual(["Electronics - Open Box", "Gaming Consoles - Auction"]);
    expect(errors).toHaveBeenCalledWith("Failed to toggle template:", expect.objectContaining({ status: 503 }));
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
  });

  it.each([
    ["cancelled", false, ["GET"], 4],
    ["confirmed", true, ["GET", "DELETE"], 3],
  ])("deletes only when %s", async (_, answer, methods, total) => {
    const { calls } = fakeService(({ method }) => json(method === "GET" ? live : { message: "Deleted" }));
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(answer);
    await showPage();
    await userEvent.click(within(card("Audio Equipment")).getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledWith("Are you sure you want to delete this template?");
    await waitFor(() => expect(tiles()[0]).toBe(total));
    expect(calls.map((c) => c.method)).toEqual(methods);
    if (answer) expect(calls[1].path).toBe("/templates/t4");
  });

  it("keeps the template when the delete fails", async () => {
    fakeService(({ method }) => (method === "GET" ? json(live) : json({ message: "Not found" }, 404)));
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await showPage();
    await userEvent.click(within(card("Audio Equipment")).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(errors).toHaveBeenCalledWith("Failed to delete template:", expect.anything()));
    expect(tiles()).toEqual([4, 3, 1]);
  });

  it("drops the copies and the notice on refresh", async () => {
    let online = false;
    const { calls } = fakeService(() => (online ? json(live) : down()));
    await showPage();
    await userEvent.click(within(card("Phones - Like New")).getByRole("button", { name: "Duplicate" }));
    expect(tiles()[0]).toBe(5);
    online = true;
    await userEvent.click(screen.getByRole("button", { name: "Refresh templates" }));
    await waitFor(() => expect(tiles()).toEqual([4, 3, 1]));
    expect(screen.queryByText("Phones - Like New (Copy)")).toBeNull();
    expect(screen.queryByText("Service unavailable: showing sample data")).toBeNull();
    expect(calls).toHaveLength(2);
  });

  it("lets only the newest load replace the list", async () => {
    const answers: ((response: Response) => void)[] = [];
    fakeService(() => new Promise<Response>((resolve) => answers.push(resolve)));
    render(<TemplatesPage />);
    await userEvent.click(screen.getByRole("button", { name: "Refresh templates" }));
    expect(answers).toHaveLength(2);
    await act(async () => answers[1](json(live.slice(0, 2))));
    await act(async () => answers[0](json(live)));
    expect(tiles()).toEqual([2, 2, 0]);
  });

  it("ignores an answer that arrives after the screen was left", async () => {
    let fail!: (error: Error) => void;
    fakeService(() => new Promise<Response>((_, reject) => (fail = reject)));
    const view = render(<TemplatesPage />);
    view.unmount();
    await act(async () => fail(new TypeError("Failed to fetch")));
    expect(errors).not.toHaveBeenCalled();
  });

  it("treats an answer that is not a list as a failed load", async () => {
    fakeService(() => json({ templates: live }));
    await showPage();
    expect(tiles()).toEqual([4, 3, 1]);
    expect(screen.getByText("Service unavailable: showing sample data")).toBeInTheDocument();
  });
});

describe("the create dialog", () => {
  it("offers the eight named controls, sends nothing and opens empty every time", async () => {
    const { calls } = fakeService(() => json(live));
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    const dialog = await screen.findByRole("dialog", { name: "Create New Template" });
    const names = [...dialog.querySelectorAll("[name]")].map((el) => el.getAttribute("name"));
    expect(names).toEqual([
      "template-name",
      "template-marketplace",
      "title-template",
      "description-template",
      "default-format",
      "default-condition",
      "shipping-price",
      "handling-time",
    ]);
    expect(within(dialog).getByRole("combobox", { name: "Marketplace" })).toHaveValue("EBAY");
    expect(within(dialog).getByRole("combobox", { name: "Default Format" })).toHaveValue("FIXED_PRICE");
    expect(within(dialog).getByRole("combobox", { name: "Default Condition" })).toHaveValue("NEW");
    expect(dialog).toHaveTextContent("Use {{variable}} for dynamic fields");

    await user.type(within(dialog).getByRole("textbox", { name: "Template Name" }), "Cameras");
    await user.click(within(dialog).getByRole("button", { name: "Create Template" }));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(calls).toHaveLength(1);

    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await user.click(screen.getByRole("button", { name: "New Template" }));
    expect(await screen.findByRole("textbox", { name: "Template Name" })).toHaveValue("");
  });
});
