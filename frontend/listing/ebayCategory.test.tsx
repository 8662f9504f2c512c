import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../api/records";
import { ListingDetailsPage } from "../pages/listing-details/ListingDetailsPage";
import { ListingsPage } from "../pages/listings/ListingsPage";
import { fakeSyncService, json, unknownPath, type Answer } from "../sync/fakeSyncService";

const phone: Listing = {
  id: "7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Apple iPhone 12 64GB",
  price: 240,
  condition: "GOOD",
  status: "DRAFT",
  syncState: "LOCAL",
};

const connections = (ebayStatus: string) => ({
  connections: [
    { marketplace: "EBAY", kind: "API", status: ebayStatus, pendingOperations: 0, failedOperations: 0 },
    { marketplace: "SHOPIFY", kind: "API", status: "NOT_CONNECTED", pendingOperations: 0, failedOperations: 0 },
  ],
});

const PHONES = { id: "9355", name: "Cell Phones & Smartphones", path: "Cell Phones & Accessories > Cell Phones & Smartphones" };
const CASES = { id: "20349", name: "Cases, Covers & Skins", path: "Cell Phones & Accessories > Cell Phone Accessories" };
const SPECIFICS = {
  specifics: [
    { name: "Brand", values: ["Apple", "Samsung"] },
    { name: "Model", values: [] },
  ],
};

/** A service with eBay connected and the listing held; `more` replaces or adds answers. */
function service(listing: Listing, more: Record<string, Answer> = {}) {
  let held = listing;
  const fake = fakeSyncService({
    "GET /connections": () => json(connections("CONNECTED")),
    "GET /listings": () => json([held]),
    "GET /listings/7": () => json(held),
    "GET /listings/7/history": () => json([]),
    "GET /listings?pwid=PWID7": () => json([held]),
    "GET /connections/EBAY/categories?title=Apple+iPhone+12+64GB": () => json({ categories: [PHONES, CASES] }),
    "GET /connections/EBAY/categories?title=iphone+case": () => json({ categories: [CASES] }),
    "GET /connections/EBAY/categories/9355/specifics": () => json(SPECIFICS),
    "GET /connections/EBAY/categories/20349/specifics": () => json({ specifics: [] }),
    "PATCH /listings/7": (call) => {
      held = { ...held, ...(call.body as Partial<Listing>) };
      return json(held);
    },
    "POST /listings/7/publish": () => {
      held = { ...held, status: "ACTIVE", syncState: "PENDING" };
      return json(held);
    },
    ...more,
  });
  return fake;
}

function showDetails() {
  const user = userEvent.setup();
  render(
    <MemoryRouter initialEntries={["/listings/7"]}>
      <Routes>
        <Route path="/listings/:id" element={<ListingDetailsPage />} />
      </Routes>
    </MemoryRouter>,
  );
  return user;
}

async function publishFromDetails() {
  const user = showDetails();
  await user.click(await screen.findByRole("button", { name: "Publish" }));
  return user;
}

const dialog = () => screen.getByRole("dialog", { name: "eBay category" });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("the eBay category before publishing", () => {
  it("asks for a category and its specifics, saves them on the listing, then publishes", async () => {
    const fake = service(phone);
    const user = await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    expect(within(asked).getByLabelText("Search eBay's categories")).toHaveValue("Apple iPhone 12 64GB");
    const phones = await within(asked).findByRole("radio", { name: /Cell Phones & Smartphones/ });
    expect(within(asked).getByText(PHONES.path)).toBeInTheDocument();
    expect(fake.changes()).toEqual([]);

    await user.click(phones);
    const brand = await within(asked).findByLabelText("Brand");
    // Values given: a choice; none given: free text.
    expect(brand.tagName).toBe("SELECT");
    expect([...(brand as HTMLSelectElement).options].map((option) => option.value)).toEqual(["", "Apple", "Samsung"]);
    expect(within(asked).getByLabelText("Model").tagName).toBe("INPUT");

    // Nothing goes while a required specific is missing.
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    expect(within(asked).getByLabelText("Brand")).toHaveAccessibleDescription("eBay needs the Brand for this category");
    expect(within(asked).getByLabelText("Model")).toHaveAccessibleDescription("eBay needs the Model for this category");
    expect(fake.changes()).toEqual([]);

    await user.selectOptions(brand, "Apple");
    await user.type(within(asked).getByLabelText("Model"), "iPhone 12");
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await waitFor(() => expect(fake.changes()).toHaveLength(2));
    expect(fake.changes()).toEqual([
      { method: "PATCH", path: "/listings/7", body: { categoryId: "9355", itemSpecifics: { Brand: "Apple", Model: "iPhone 12" } } },
      { method: "POST", path: "/listings/7/publish" },
    ]);
    expect(await screen.findByText('Published "Apple iPhone 12 64GB"')).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 }).closest("header")).toHaveTextContent("Sending to eBay");
  });

  it("searches again with other words", async () => {
    const fake = service(phone);
    const user = await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    await within(asked).findByRole("radio", { name: /Cell Phones & Smartphones/ });
    const search = within(asked).getByLabelText("Search eBay's categories");
    await user.clear(search);
    await user.type(search, "iphone case{Enter}");
    expect(await within(asked).findByRole("radio", { name: /Cases, Covers & Skins/ })).toBeInTheDocument();
    expect(within(asked).queryByRole("radio", { name: /Cell Phones & Smartphones/ })).toBeNull();
    expect(fake.sent()).toContain("GET /connections/EBAY/categories?title=iphone+case");
    // Enter searched; it saved nothing.
    expect(fake.changes()).toEqual([]);

    await user.click(within(asked).getByRole("radio", { name: /Cases, Covers & Skins/ }));
    expect(await within(asked).findByText("This category needs no item specifics.")).toBeInTheDocument();
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    await waitFor(() => expect(fake.changes().map((call) => call.method)).toEqual(["PATCH", "POST"]));
    expect(fake.changes()[0].body).toEqual({ categoryId: "20349", itemSpecifics: {} });
  });

  it("publishes nothing when the seller closes the dialog", async () => {
    const fake = service(phone);
    const user = await publishFromDetails();
    await within(await screen.findByRole("dialog", { name: "eBay category" })).findByRole("radio", { name: /^Cell Phones & Smartphones/ });
    await user.click(within(dialog()).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes()).toEqual([]);
    // The listing's actions take clicks again.
    expect(screen.getByRole("button", { name: "Publish" })).toBeEnabled();
  });

  it("asks only for the specifics still missing of the category the listing has", async () => {
    const fake = service({ ...phone, categoryId: "9355", itemSpecifics: { Brand: "Apple" } });
    const user = await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    // The category is chosen already, its name taken from eBay's suggestions.
    expect(await within(asked).findByRole("radio", { name: /Cell Phones & Smartphones/ })).toBeChecked();
    expect(within(asked).getByLabelText("Brand")).toHaveValue("Apple");
    await user.type(within(asked).getByLabelText("Model"), "iPhone 12");
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    await waitFor(() => expect(fake.changes()).toHaveLength(2));
    expect(fake.changes()[0].body).toEqual({ categoryId: "9355", itemSpecifics: { Brand: "Apple", Model: "iPhone 12" } });
  });

  it.each<[string, Listing, Record<string, Answer>]>([
    ["the listing has its category and every specific", { ...phone, categoryId: "9355", itemSpecifics: { Brand: "Apple", Model: "iPhone 12" } }, {}],
    ["eBay is not connected", phone, { "GET /connections": () => json(connections("NOT_CONNECTED")) }],
    ["the service keeps no connections (an older service)", phone, { "GET /connections": unknownPath }],
    ["the listing is not on eBay", { ...phone, marketplace: "MERCARI" }, {}],
  ])("publishes at once when %s", async (_name, listing, more) => {
    const fake = service(listing, more);
    await publishFromDetails();
    await waitFor(() => expect(fake.changes()).toEqual([{ method: "POST", path: "/listings/7/publish" }]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens the dialog when the service refuses the publish for the category, then publishes again", async () => {
    let publishes = 0;
    const fake = service(
      { ...phone, categoryId: "9355", itemSpecifics: { Brand: "Apple", Model: "iPhone 12" } },
      {
        // eBay asks for more than it did when the listing was checked.
        "GET /connections/EBAY/categories/9355/specifics": () =>
          json(publishes === 0 ? SPECIFICS : { specifics: [...SPECIFICS.specifics, { name: "Storage Capacity", values: ["64 GB", "128 GB"] }] }),
        "POST /listings/7/publish": () =>
          publishes++ === 0
            ? json({ message: "eBay needs these item specifics for this category: Storage Capacity" }, 409)
            : json({ ...phone, status: "ACTIVE", syncState: "PENDING" }),
      },
    );
    const user = await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    expect(asked).toHaveTextContent("eBay needs these item specifics for this category: Storage Capacity");
    await user.selectOptions(await within(asked).findByLabelText("Storage Capacity"), "64 GB");
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    await waitFor(() =>
      expect(fake.changes().map((call) => `${call.method} ${call.path}`)).toEqual([
        "POST /listings/7/publish",
        "PATCH /listings/7",
        "POST /listings/7/publish",
      ]),
    );
    expect(fake.changes()[1].body).toEqual({
      categoryId: "9355",
      itemSpecifics: { Brand: "Apple", Model: "iPhone 12", "Storage Capacity": "64 GB" },
    });
    expect(await screen.findByText('Published "Apple iPhone 12 64GB"')).toBeInTheDocument();
  });

  it("asks once: a second refusal for the category is shown, not asked again", async () => {
    const refusal = { message: "Choose an eBay category before publishing" };
    const fake = service({ ...phone, categoryId: "9355", itemSpecifics: { Brand: "Apple", Model: "iPhone 12" } }, {
      "POST /listings/7/publish": () => json(refusal, 409),
    });
    const user = await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    await within(asked).findByLabelText("Model");
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    expect(await screen.findByText("Choose an eBay category before publishing", { selector: "[data-tone=error] p" })).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(fake.changes().map((call) => call.method)).toEqual(["POST", "PATCH", "POST"]);
  });

  it("shows eBay's words when eBay refuses the suggestions", async () => {
    service(phone, {
      "GET /connections/EBAY/categories?title=Apple+iPhone+12+64GB": () => json({ message: "eBay: The service is unavailable" }, 502),
    });
    await publishFromDetails();
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    expect(await within(asked).findByRole("alert")).toHaveTextContent("eBay: The service is unavailable");
  });

  it("goes through the dialog from a listing's menu on the Listings screen too", async () => {
    const fake = service(phone);
    const user = userEvent.setup();
    render(
      <MemoryRouter initialEntries={["/listings"]}>
        <Routes>
          <Route path="/listings" element={<ListingsPage />} />
        </Routes>
      </MemoryRouter>,
    );
    await user.click(await screen.findByRole("button", { name: "Listing actions" }));
    await user.click(screen.getByRole("menuitem", { name: "Publish" }));
    const asked = await screen.findByRole("dialog", { name: "eBay category" });
    await user.click(await within(asked).findByRole("radio", { name: /Cases, Covers & Skins/ }));
    await within(asked).findByText("This category needs no item specifics.");
    await user.click(within(asked).getByRole("button", { name: "Save and Publish" }));
    await waitFor(() => expect(fake.changes().map((call) => call.method)).toEqual(["PATCH", "POST"]));
    expect(await screen.findByText('Published "Apple iPhone 12 64GB"')).toBeInTheDocument();
  });
});
