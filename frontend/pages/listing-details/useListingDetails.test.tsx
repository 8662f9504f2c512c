import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import type { Listing } from "../../api/records";
import { useListingDetails } from "./useListingDetails";

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

function listing(id: string, changes: Partial<Listing> = {}): Listing {
  return { id, pwid: `PWID${id}`, marketplace: "EBAY", title: `Lamp ${id}`, price: 18, condition: "GOOD", status: "ACTIVE", ...changes };
}

/** A service whose answers the test hands out one by one, in any order. */
function heldService() {
  const held: { path: string; answer: (response: Response) => void }[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (url: string) =>
        new Promise<Response>((resolve) => {
          held.push({ path: url.replace(/^\/api/, ""), answer: resolve });
        }),
    ),
  );
  const answer = async (path: string, response: Response) => {
    const index = held.findIndex((request) => request.path === path);
    if (index < 0) throw new Error(`No request for ${path} is waiting; waiting: ${held.map((request) => request.path).join(", ")}`);
    const [request] = held.splice(index, 1);
    await act(async () => request.answer(response));
  };
  return { held, answer };
}

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const flush = () => act(async () => {});

function mountDetails(id: string) {
  return renderHook(({ id }) => useListingDetails(id), { initialProps: { id } });
}

describe("the listing, its history and its item", () => {
  it("shows the newest listing's answers only, whatever order they come in", async () => {
    const service = heldService();
    const view = mountDetails("7");
    await flush();
    view.rerender({ id: "8" });
    expect(view.result.current.load).toEqual({ state: "loading" });
    await flush();

    await service.answer("/listings/8", json(listing("8")));
    await service.answer("/listings/7", json(listing("7")));
    expect(view.result.current.load).toEqual({ state: "loaded", listing: listing("8") });

    await service.answer("/listings/8/history", json([{ at: "2026-12-01T10:00:00Z", event: "CREATED" }]));
    expect(view.result.current.history).toEqual({ state: "loaded", value: [{ at: "2026-12-01T10:00:00Z", event: "CREATED" }] });
    expect(service.held.map((request) => request.path)).toEqual(["/listings?pwid=PWID8"]);
  });

  it("never shows one listing's history as another's", async () => {
    const service = heldService();
    const view = mountDetails("7");
    await flush();
    await service.answer("/listings/7", json(listing("7", { pwid: "PWID1" })));
    await service.answer("/listings/7/history", json([{ at: "2026-12-01T10:00:00Z", event: "SOLD" }]));
    await service.answer("/listings?pwid=PWID1", json([listing("7", { pwid: "PWID1" }), listing("8", { pwid: "PWID1" })]));

    view.rerender({ id: "8" });
    await flush();
    await service.answer("/listings/8", json(listing("8", { pwid: "PWID1" })));
    expect(view.result.current.history).toEqual({ state: "loading" });
    // The same item: its listings stay on screen.
    expect(view.result.current.item).toMatchObject({ state: "loaded", value: [{ id: "7" }, { id: "8" }] });
  });

  it.each([
    ["a refusal", () => json({ message: "The store is busy" }, 503), "The store is busy"],
    ["an answer that is no listing", () => json([1, 2]), "The listing service sent an answer this screen cannot read."],
    ["no service", () => Promise.reject(new TypeError("Failed to fetch")), "The listing service could not be reached."],
  ])("after %s says why and loads again on retry", async (_name, failure, message) => {
    let attempts = 0;
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        if (url.endsWith("/listings/7")) return ++attempts === 1 ? failure() : json(listing("7"));
        return json([]);
      }),
    );
    const view = mountDetails("7");
    await flush();
    expect(view.result.current.load).toEqual({ state: "failed", message });
    expect(errors).toHaveBeenCalledWith("Failed to load listing:", expect.anything());

    act(() => view.result.current.retry());
    expect(view.result.current.load).toEqual({ state: "loading" });
    await flush();
    expect(view.result.current.load).toEqual({ state: "loaded", listing: listing("7") });
  });

  it("loads history and item again after the listing changed here, and after a cross-listing", async () => {
    const service = heldService();
    const view = mountDetails("7");
    await flush();
    await service.answer("/listings/7", json(listing("7")));
    await service.answer("/listings/7/history", json([]));
    await service.answer("/listings?pwid=PWID7", json([listing("7")]));

    act(() => view.result.current.store.replace(listing("7", { status: "ENDED" })));
    expect(view.result.current.load).toEqual({ state: "loaded", listing: listing("7", { status: "ENDED" }) });
    expect(view.result.current.item).toEqual({ state: "loaded", value: [listing("7", { status: "ENDED" })] });
    await flush();
    expect(service.held.map((request) => request.path).sort()).toEqual(["/listings/7/history", "/listings?pwid=PWID7"]);
    await service.answer("/listings/7/history", json([]));
    await service.answer("/listings?pwid=PWID7", json([listing("7", { status: "ENDED" })]));

    act(() => view.result.current.crossListed([listing("9", { pwid: "PWID7", marketplace: "AMAZON", status: "DRAFT" })]));
    expect(view.result.current.item).toMatchObject({ state: "loaded", value: [{ id: "7" }, { id: "9" }] });
    await flush();
    expect(service.held.map((request) => request.path).sort()).toEqual(["/listings/7/history", "/listings?pwid=PWID7"]);
  });

  it("applies and logs nothing that arrives after the screen was left", async () => {
    const service = heldService();
    const view = mountDetails("7");
    await flush();
    await service.answer("/listings/7", json(listing("7")));
    view.unmount();
    await service.answer("/listings/7/history", json({ message: "down" }, 503));
    await service.answer("/listings?pwid=PWID7", json({ message: "down" }, 503));
    expect(errors).not.toHaveBeenCalled();
  });

  it("sends nothing for an id that would reach another service path", async () => {
    vi.stubGlobal("fetch", vi.fn());
    const view = mountDetails("../stats");
    expect(view.result.current.load).toEqual({ state: "missing" });
    await flush();
    expect(fetch).not.toHaveBeenCalled();
  });
});
