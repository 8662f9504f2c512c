import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { ListingTemplate } from "../../api/records";
import { freshSampleTemplates } from "./sampleTemplates";
import { MemoryRouter } from "react-router";
import { KeyboardShortcuts } from "../../shortcuts/KeyboardShortcuts";
import { TemplatesPage } from "./TemplatesPage";

type Call = { method: string; path: string; body?: unknown };
type Handler = (call: Call) => Response | Promise<Response>;

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const down = () => Promise.reject(new TypeError("Failed to fetch"));

/** The service as the page sees it: every request goes through fetch. */
function fakeService(handler: Handler): { calls: Call[]; fetch: Mock } {
  const calls: Call[] = [];
  const fetch = vi.fn(async (url: string, init?: RequestInit) => {
    const call: Call = { method: init?.method ?? "GET", path: url.replace(/^\/api/, "") };
    if (typeof init?.body === "string") call.body = JSON.parse(init.body);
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
    expect(first).toHaveTextContent("Handling: 1 day");
    expect(first).not.toHaveTextContent("Handling: 1 days");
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

/** A service that stores what it is sent, as the real one does. */
function storingService(initial: ListingTemplate[] = live) {
  let next = 100;
  return fakeService(({ method, path, body }) => {
    if (method === "GET") return json(initial);
    if (method === "POST" && path === "/templates") {
      const stored = { ...(body as object), id: `t${next++}`, createdAt: "2026-02-01T00:00:00.000Z" };
      return json(stored, 201);
    }
    if (method === "PATCH") {
      const id = path.split("/").pop();
      const original = initial.find((t) => t.id === id)!;
      const merged: Record<string, unknown> = { ...original };
      for (const [key, value] of Object.entries(body as object)) {
        if (value === null) delete merged[key];
        else merged[key] = value;
      }
      return json(merged);
    }
    if (method === "POST" && path === "/listings") return json({ ...(body as object), id: "l1", status: "DRAFT" }, 201);
    return json({ message: "Unexpected" }, 500);
  });
}

const dialog = () => screen.getByRole("dialog");
const field = (name: string) => within(dialog()).getByLabelText(name);
const messageOf = (control: HTMLElement) =>
  (control.getAttribute("aria-describedby") ?? "")
    .split(" ")
    .map((id) => document.getElementById(id)?.textContent ?? "")
    .filter((text) => !text.startsWith("Use "))
    .join("");

describe("the template dialog", () => {
  it("offers the eight named controls and opens empty every time", async () => {
    storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    const open = await screen.findByRole("dialog", { name: "Create New Template" });
    const names = [...open.querySelectorAll("[name]")].map((el) => el.getAttribute("name"));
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
    expect(within(open).getByRole("combobox", { name: "Marketplace" })).toHaveValue("EBAY");
    expect(within(open).getByRole("combobox", { name: "Default Format" })).toHaveValue("FIXED_PRICE");
    expect(within(open).getByRole("combobox", { name: "Default Condition" })).toHaveValue("NEW");
    expect(open).toHaveTextContent("Use {{variable}} for dynamic fields");

    await user.type(field("Template Name"), "Cameras");
    await user.click(within(open).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await user.click(screen.getByRole("button", { name: "New Template" }));
    expect(await screen.findByRole("textbox", { name: "Template Name" })).toHaveValue("");
  });

  it.each([
    ["nothing typed", {}, { "Template Name": "Enter a name for the template", "Title Template": "Enter a title template" }],
    [
      "unclosed braces, a negative price and a fraction of a day",
      { "Template Name": "Cameras", "Title Template": "{{brand} Camera", "Description Template": "{{{{model}}", "Default Shipping Price": "-1", "Handling Time (days)": "1.5" },
      {
        "Title Template": "Close every {{ with }}",
        "Description Template": "Close every {{ with }}",
        "Default Shipping Price": "Enter an amount such as 4.99, 0 or more",
        "Handling Time (days)": "Enter a whole number of days from 0 to 365",
      },
    ],
    [
      "three decimals and a year and a day",
      { "Template Name": "Cameras", "Title Template": "{{brand}}", "Default Shipping Price": "4.999", "Handling Time (days)": "366" },
      { "Default Shipping Price": "Enter an amount such as 4.99, 0 or more", "Handling Time (days)": "Enter a whole number of days from 0 to 365" },
    ],
  ])("checks %s and shows each message under its field, sending nothing", async (_, typed, messages) => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    await screen.findByRole("dialog", { name: "Create New Template" });
    for (const [label, text] of Object.entries(typed)) await user.type(field(label), text.replace(/[{[]/g, "$&$&"));
    await user.click(within(dialog()).getByRole("button", { name: "Create Template" }));

    const labels = ["Template Name", "Title Template", "Description Template", "Default Shipping Price", "Handling Time (days)"];
    const shown = Object.fromEntries(labels.map((label) => [label, messageOf(field(label))]).filter(([, message]) => message));
    expect(shown).toEqual(messages);
    for (const label of Object.keys(messages)) expect(field(label)).toHaveAttribute("aria-invalid", "true");
    expect(calls.map((c) => c.method)).toEqual(["GET"]);
    // The message goes as soon as the field is put right.
    if ("Template Name" in messages) {
      await user.type(field("Template Name"), "Cameras");
      expect(messageOf(field("Template Name"))).toBe("");
    }
  });

  it("creates the template, closes and shows the stored card", async () => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    await screen.findByRole("dialog", { name: "Create New Template" });
    await user.type(field("Template Name"), "  Cameras  ");
    await user.selectOptions(field("Marketplace"), "SHOPIFY");
    await user.type(field("Title Template"), "{{brand}} {{model}} Camera".replace(/[{[]/g, "$&$&"));
    await user.type(field("Description Template"), "Tested.");
    await user.selectOptions(field("Default Condition"), "GOOD");
    await user.type(field("Default Shipping Price"), "4.5");
    await user.click(within(dialog()).getByRole("button", { name: "Create Template" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(calls[1]).toEqual({
      method: "POST",
      path: "/templates",
      body: {
        name: "Cameras",
        marketplace: "SHOPIFY",
        titleTemplate: "{{brand}} {{model}} Camera",
        descriptionTemplate: "Tested.",
        defaultFormat: "FIXED_PRICE",
        defaultCondition: "GOOD",
        defaultShippingPrice: 4.5,
        isActive: true,
      },
    });
    expect(cardNames("Active Templates").at(-1)).toBe("Cameras");
    expect(tiles()).toEqual([5, 4, 1]);
  });

  it("creates the template with Ctrl+Enter from any field, as Create Template does", async () => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    await screen.findByRole("dialog", { name: "Create New Template" });
    await user.type(field("Template Name"), "Cameras");
    await user.type(field("Title Template"), "{{brand}} Camera".replace(/[{[]/g, "$&$&"));
    await user.type(field("Description Template"), "Tested.{Control>}{Enter}{/Control}");

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(calls.filter((call) => call.method === "POST")).toMatchObject([
      { path: "/templates", body: { name: "Cameras", titleTemplate: "{{brand}} Camera", descriptionTemplate: "Tested." } },
    ]);
  });

  it("keeps the dialog and what was typed when the service refuses, with its reason", async () => {
    fakeService(({ method }) => (method === "GET" ? json(live) : json({ message: "name must not be empty" }, 400)));
    await showPage();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Template" }));
    await screen.findByRole("dialog", { name: "Create New Template" });
    await user.type(field("Template Name"), "Cameras");
    await user.type(field("Title Template"), "Camera");
    await user.click(within(dialog()).getByRole("button", { name: "Create Template" }));
    expect(await within(dialog()).findByRole("alert")).toHaveTextContent("name must not be empty");
    expect(field("Template Name")).toHaveValue("Cameras");
    expect(tiles()).toEqual([4, 3, 1]);
    expect(errors).toHaveBeenCalledWith("Failed to create template:", expect.objectContaining({ status: 400 }));
  });

  it("edits in the same dialog, prefilled, and sends only what changed", async () => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Phones - Like New")).getByRole("button", { name: "Edit" }));
    await screen.findByRole("dialog", { name: "Edit Template" });
    expect(field("Template Name")).toHaveValue("Phones - Like New");
    expect(field("Marketplace")).toHaveValue("MERCARI");
    expect(field("Title Template")).toHaveValue("{{brand}} {{model}} {{storage}}GB - Like New");
    expect(field("Default Condition")).toHaveValue("LIKE_NEW");
    expect(field("Default Shipping Price")).toHaveValue(8.99);
    expect(field("Handling Time (days)")).toHaveValue(1);

    await user.clear(field("Template Name"));
    await user.type(field("Template Name"), "Phones - Mint");
    await user.clear(field("Default Shipping Price"));
    await user.click(within(dialog()).getByRole("button", { name: "Save Changes" }));

    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(calls[1]).toEqual({ method: "PATCH", path: "/templates/t2", body: { name: "Phones - Mint", defaultShippingPrice: null } });
    const edited = card("Phones - Mint");
    expect(edited).not.toHaveTextContent("Shipping:");
    expect(cardNames("Active Templates")).toEqual(["Electronics - Open Box", "Phones - Mint", "Audio Equipment"]);
  });

  it("closes an edit without a request when nothing changed", async () => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Gaming Consoles - Auction")).getByRole("button", { name: "Edit" }));
    await screen.findByRole("dialog", { name: "Edit Template" });
    // No shipping price stored: the field stays empty and "no default" is not a change.
    expect(field("Default Shipping Price")).toHaveValue(null);
    await user.click(within(dialog()).getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(calls.map((c) => c.method)).toEqual(["GET"]);
  });

  it("edits a sample on the screen only", async () => {
    const { calls } = fakeService(down);
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Audio Equipment")).getByRole("button", { name: "Edit" }));
    await screen.findByRole("dialog", { name: "Edit Template" });
    await user.type(field("Template Name"), " Pro");
    await user.click(within(dialog()).getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(card("Audio Equipment Pro")).toBeInTheDocument();
    expect(calls.map((c) => c.method)).toEqual(["GET"]);
  });
});

describe("duplicate", () => {
  it("stores a copy through the service and shows the stored one", async () => {
    const { calls } = storingService();
    await showPage();
    await userEvent.click(within(card("Phones - Like New")).getByRole("button", { name: "Duplicate" }));
    await waitFor(() => expect(tiles()).toEqual([5, 4, 1]));
    const { id: _id, createdAt: _c, updatedAt: _u, name, ...kept } = live[1];
    expect(calls[1]).toEqual({ method: "POST", path: "/templates", body: { ...kept, name: `${name} (Copy)` } });
    const copy = card("Phones - Like New (Copy)");
    expect(copy.dataset.templateId).toBe("t100");
    expect(screen.getByText('Added "Phones - Like New (Copy)"')).toBeInTheDocument();
  });

  it("says so and adds nothing when the copy cannot be stored", async () => {
    fakeService(({ method }) => (method === "GET" ? json(live) : down()));
    await showPage();
    await userEvent.click(within(card("Phones - Like New")).getByRole("button", { name: "Duplicate" }));
    expect(await screen.findByText(/Could not duplicate "Phones - Like New"/)).toBeInTheDocument();
    expect(tiles()).toEqual([4, 3, 1]);
    expect(errors).toHaveBeenCalledWith("Failed to duplicate template:", expect.any(TypeError));
  });
});

describe("use template", () => {
  it("asks for each variable once, previews as the user types, and starts the new listing from it", async () => {
    const { calls } = storingService();
    await showPage();
    const user = userEvent.setup();
    await user.click(within(card("Electronics - Open Box")).getByRole("button", { name: "Use Template" }));
    const asking = await screen.findByRole("dialog", { name: "Use Template: Electronics - Open Box" });
    const inputs = within(within(asking).getByTestId("template-variables")).getAllByRole("textbox");
    expect(inputs.map((input) => (input as HTMLInputElement).labels?.[0]?.textContent)).toEqual(["brand", "model", "condition", "conditionNotes"]);
    expect(within(asking).getByTestId("title-preview")).toHaveTextContent(/^- Open Box,$/);

    await user.type(within(asking).getByLabelText("brand"), "Sony");
    await user.type(within(asking).getByLabelText("model"), "WH-1000XM5");
    expect(within(asking).getByTestId("title-preview")).toHaveTextContent("Sony WH-1000XM5 - Open Box,");
    await user.type(within(asking).getByLabelText("condition"), "Excellent");
    expect(within(asking).getByTestId("title-preview")).toHaveTextContent("Sony WH-1000XM5 - Open Box, Excellent");
    expect(within(asking).getByTestId("description-preview").textContent).toBe(
      "You are bidding on a Sony WH-1000XM5.\n\nCondition: Excellent\n\nThis item has been tested and is fully functional. It may show minor signs of use.\n\nFree shipping within the US!\n\nPlease message us with any questions before purchasing.",
    );
    await user.click(within(asking).getByRole("button", { name: "Continue" }));

    const listing = await screen.findByRole("dialog", { name: "Create New Listing" });
    expect(within(listing).getByLabelText("Title")).toHaveValue("Sony WH-1000XM5 - Open Box, Excellent");
    expect(within(listing).getByLabelText("Marketplace")).toHaveValue("EBAY");
    expect(within(listing).getByLabelText("Condition")).toHaveValue("OPEN_BOX");
    expect((within(listing).getByLabelText("Description") as HTMLTextAreaElement).value).toMatch(
      /^You are bidding on a Sony WH-1000XM5\.\n/,
    );
    await user.type(within(listing).getByLabelText("Price"), "199");
    await user.type(within(listing).getByLabelText("PWID"), "PWID000000042");
    await user.click(within(listing).getByRole("button", { name: "Create Listing" }));

    expect(await screen.findByText("Listing created: Sony WH-1000XM5 - Open Box, Excellent")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const created = calls.find((c) => c.path === "/listings")!;
    expect(created.body).toMatchObject({
      title: "Sony WH-1000XM5 - Open Box, Excellent",
      marketplace: "EBAY",
      condition: "OPEN_BOX",
      format: "FIXED_PRICE",
      price: 199,
      pwid: "PWID000000042",
    });
  });
});

describe("the keyboard", () => {
  it.each([
    ["/", "/"],
    ["Ctrl+F", "{Control>}f{/Control}"],
  ])("%s focuses the search field", async (_, keys) => {
    fakeService(down);
    render(
      <MemoryRouter initialEntries={["/templates"]}>
        <KeyboardShortcuts />
        <TemplatesPage />
      </MemoryRouter>,
    );
    await waitFor(() => expect(screen.queryByRole("status", { name: "Loading templates" })).toBeNull());
    const search = screen.getByRole("textbox", { name: "Search templates" });
    expect(search).not.toHaveFocus();
    const user = userEvent.setup();
    await user.keyboard(keys);
    expect(search).toHaveFocus();
    expect(search).toHaveValue("");
  });
});
