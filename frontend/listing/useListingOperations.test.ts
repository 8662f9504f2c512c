import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../api/records";
import { useListingBusy, useListingOperations, type ListingStore } from "./useListingOperations";

const listing = (id: string): Listing => ({
  id,
  pwid: `PWID${id}`,
  marketplace: "EBAY",
  title: `Lamp ${id}`,
  price: 10,
  condition: "GOOD",
  status: "ACTIVE",
});

/** Every answer waits until the test gives it; the requests are kept as "METHOD path". */
function heldService() {
  const sent: string[] = [];
  const answers: ((response: Response) => void)[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string, init?: RequestInit) => {
      sent.push(`${init?.method ?? "GET"} ${url.replace(/^\/api/, "")}`);
      return new Promise<Response>((resolve) => answers.push(resolve));
    }),
  );
  const answerAll = (body: Listing) => {
    for (const answer of answers.splice(0)) answer(new Response(JSON.stringify(body), { status: 200, headers: { "Content-Type": "application/json" } }));
  };
  return { sent, answerAll };
}

const store: ListingStore = { find: () => undefined, replace: () => {}, remove: () => {} };

function operations() {
  return renderHook(() => {
    const ops = useListingOperations(store, () => {});
    return { ops, busy7: useListingBusy(ops, "7"), busy8: useListingBusy(ops, "8") };
  });
}

beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("one action at a time per listing", () => {
  it.each([
    ["end", "publish"],
    ["publish", "end"],
    ["relist", "relist"],
  ] as const)("%s under way: %s of the same listing sends nothing, of another listing it runs", async (first, second) => {
    const service = heldService();
    const { result } = operations();
    let running!: Promise<unknown>;
    act(() => {
      running = result.current.ops[first](listing("7"));
    });
    expect(result.current.busy7).toBe(true);
    await act(() => result.current.ops[second](listing("7")));
    act(() => void result.current.ops[second](listing("8")));
    expect(result.current.busy8).toBe(true);
    expect(service.sent).toEqual([`POST /listings/7/${first}`, `POST /listings/8/${second}`]);
    await act(async () => {
      service.answerAll(listing("7"));
      await running;
    });
    expect(result.current.busy7).toBe(false);
  });

  it("asks for no sold price and deletes nothing while a transition of the listing is under way", async () => {
    const service = heldService();
    const prompt = vi.spyOn(window, "prompt").mockReturnValue("9");
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    const { result } = operations();
    act(() => void result.current.ops.end(listing("7")));
    await act(() => result.current.ops.markSold(listing("7")));
    expect(await act(() => result.current.ops.remove(listing("7")))).toBe(false);
    expect(prompt).not.toHaveBeenCalled();
    expect(confirm).not.toHaveBeenCalled();
    expect(service.sent).toEqual(["POST /listings/7/end"]);
  });
});
