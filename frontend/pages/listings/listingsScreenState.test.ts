import { describe, expect, it } from "vitest";
import {
  initialStateFrom,
  initialListingsScreenState as initial,
  snapshotOf,
  listingsScreenReducer as reduce,
  type ListingsScreenAction,
  type ListingsScreenState,
} from "./listingsScreenState";
import { freshSampleListings } from "./sampleListings";

const samples = freshSampleListings();
const run = (state: ListingsScreenState, ...actions: ListingsScreenAction[]) => actions.reduce(reduce, state);

describe("loads", () => {
  it("takes the list of a load and says whether it is the samples", () => {
    const failed = run(initial, { type: "loaded", listings: samples, samples: true });
    expect(failed).toMatchObject({ listings: samples, showingSamples: true });
    const recovered = run(failed, { type: "loaded", listings: [samples[0]], samples: false });
    expect(recovered).toMatchObject({ listings: [samples[0]], showingSamples: false });
  });
});

describe("filters change state only when a value really changes", () => {
  it.each<[string, Partial<ListingsScreenState>, ListingsScreenAction, boolean]>([
    ["same marketplace", { marketplace: "EBAY" }, { type: "marketplaceChanged", marketplace: "EBAY" }, false],
    ["other marketplace", { marketplace: "EBAY" }, { type: "marketplaceChanged", marketplace: "AMAZON" }, true],
    ["all marketplaces again", {}, { type: "marketplaceChanged", marketplace: "" }, false],
    ["same status", { status: "SOLD" }, { type: "statusChanged", status: "SOLD" }, false],
    ["clear with nothing set", {}, { type: "filtersCleared" }, false],
    ["clear with a status set", { status: "DRAFT" }, { type: "filtersCleared" }, true],
    ["clear with a price bound set", { priceRange: { from: "", to: "50" } }, { type: "filtersCleared" }, true],
  ])("%s", (_, start, action, changes) => {
    const state = { ...initial, ...start };
    expect(reduce(state, action) !== state).toBe(changes);
  });

  it("clears both filters but neither the search nor the panel", () => {
    const state = { ...initial, marketplace: "EBAY", status: "ACTIVE", searchText: "pro", filterPanelShown: true } as const;
    expect(reduce(state, { type: "filtersCleared" })).toMatchObject({
      marketplace: "",
      status: "",
      searchText: "pro",
      filterPanelShown: true,
    });
  });
});

describe("the price range and the order", () => {
  it("are cleared with the filters, the range only: the order stays", () => {
    const sort = { key: "price", direction: "descending" } as const;
    const state = { ...initial, priceRange: { from: "50", to: "" }, sort };
    expect(reduce(state, { type: "filtersCleared" })).toMatchObject({ priceRange: { from: "", to: "" }, sort });
  });

  it("come back with the rest of the view from Back's snapshot", () => {
    const state = run(
      initial,
      { type: "priceRangeChanged", priceRange: { from: "50", to: "80.5" } },
      { type: "sortChanged", sort: { key: "views", direction: "ascending" } },
    );
    const back = initialStateFrom(JSON.parse(JSON.stringify(snapshotOf(state, 120))));
    expect(back).toMatchObject({ priceRange: { from: "50", to: "80.5" }, sort: { key: "views", direction: "ascending" } });
  });

  it.each<[string, unknown]>([
    ["no range or order", {}],
    ["a range of numbers, an unknown key", { priceRange: { from: 50, to: null }, sort: { key: "soldPrice", direction: "ascending" } }],
    ["an unknown direction", { priceRange: "50-80", sort: { key: "price", direction: "up" } }],
    ["an order that is text", { sort: "price" }],
  ])("a snapshot with %s brings the service's order and no range", (_, saved) => {
    expect(initialStateFrom(saved)).toMatchObject({ priceRange: { from: "", to: "" }, sort: null });
  });
});

describe("listing actions", () => {
  const loaded = { ...initial, listings: samples };

  it("removes the deleted listing and replaces the sold one by the service's answer", () => {
    const sold = { ...samples[0], status: "SOLD" as const, soldPrice: 180 };
    const state = run(loaded, { type: "listingRemoved", id: "2" }, { type: "listingReplaced", id: "1", listing: sold });
    expect(state.listings.map((listing) => listing.id)).toEqual(["1", "3", "4"]);
    expect(state.listings[0]).toBe(sold);
  });

  it("leaves the state alone when the listing is already gone (a reload came first)", () => {
    expect(reduce(loaded, { type: "listingRemoved", id: "9" })).toBe(loaded);
    expect(reduce(loaded, { type: "listingReplaced", id: "9", listing: samples[0] })).toBe(loaded);
  });
});
