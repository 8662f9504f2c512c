import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { useServiceLoad } from "./useServiceLoad";

/** A request whose answers the test hands out one by one, in any order. */
function pendingRequests<T>() {
  const pending: { resolve: (value: T) => void; reject: (error: unknown) => void; input: string }[] = [];
  const request = vi.fn(
    (input: string) =>
      new Promise<T>((resolve, reject) => {
        pending.push({ resolve, reject, input });
      }),
  );
  return { pending, request };
}

let errors: Mock;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {}) as unknown as Mock;
});
afterEach(() => vi.restoreAllMocks());

function mountLoad(request: (filter: string) => Promise<string>, initialFilter = "all") {
  const onData = vi.fn();
  const view = renderHook(
    ({ filter }) =>
      useServiceLoad({
        request: () => request(filter),
        inputs: [filter],
        failureLog: "Failed to load things:",
        fallback: () => `samples for ${filter}`,
        onData,
      }),
    { initialProps: { filter: initialFilter } },
  );
  return { ...view, onData };
}

const flush = () => act(async () => {});

describe("loading from the service", () => {
  it("hands over the answer and clears the loading flag", async () => {
    const { result, onData } = mountLoad(async () => "answer");
    expect(result.current.loading).toBe(true);
    await flush();
    expect(onData.mock.calls).toEqual([["answer", false]]);
    expect(result.current).toMatchObject({ loading: false, showingSamples: false });
  });

  it("lets only the newest load hand over its answer, whatever order the answers come in", async () => {
    const { pending, request } = pendingRequests<string>();
    const { result, onData } = mountLoad(request);
    await flush();
    act(() => result.current.reload());
    expect(result.current.loading).toBe(true);
    await flush();
    expect(pending).toHaveLength(2);

    await act(async () => pending[1].resolve("newer"));
    await act(async () => pending[0].resolve("older"));
    expect(onData.mock.calls).toEqual([["newer", false]]);
    expect(result.current.loading).toBe(false);
  });

  it("loads again, loading at once, when an input changes, and drops the old input's answer", async () => {
    const { pending, request } = pendingRequests<string>();
    const { result, rerender, onData } = mountLoad(request);
    await flush();
    await act(async () => pending[0].resolve("all answer"));
    expect(result.current.loading).toBe(false);

    rerender({ filter: "ebay" });
    // The same render that carries the new input already reports the load.
    expect(result.current.loading).toBe(true);
    rerender({ filter: "amazon" });
    await flush();
    expect(pending.map((p) => p.input)).toEqual(["all", "ebay", "amazon"]);

    await act(async () => pending[2].resolve("amazon answer"));
    await act(async () => pending[1].resolve("ebay answer"));
    expect(onData.mock.calls.map(([data]) => data)).toEqual(["all answer", "amazon answer"]);
  });

  it("an unchanged input does not load again", async () => {
    const request = vi.fn(async () => "answer");
    const { rerender } = mountLoad(request);
    await flush();
    rerender({ filter: "all" });
    await flush();
    expect(request).toHaveBeenCalledTimes(1);
  });

  it("replaces a failed load by fresh samples, logs it with the screen's text and says so", async () => {
    const failure = new TypeError("Failed to fetch");
    const { result, onData } = mountLoad(() => Promise.reject(failure), "ebay");
    await flush();
    expect(errors).toHaveBeenCalledWith("Failed to load things:", failure);
    expect(onData.mock.calls).toEqual([["samples for ebay", true]]);
    expect(result.current).toMatchObject({ loading: false, showingSamples: true });
  });

  it("hands a screen without samples the failure to show in their place", async () => {
    const failure = new Error("down");
    const onData = vi.fn();
    renderHook(() =>
      useServiceLoad({
        request: () => Promise.reject(failure),
        failureLog: "Failed to load the thing:",
        failed: (error) => ({ reason: error }),
        onData,
      }),
    );
    await flush();
    expect(errors).toHaveBeenCalledWith("Failed to load the thing:", failure);
    expect(onData.mock.calls).toEqual([[{ reason: failure }, true]]);
  });

  it("takes the notice away once a later load succeeds", async () => {
    let online = false;
    const { result } = mountLoad(async () => {
      if (!online) throw new Error("down");
      return "answer";
    });
    await flush();
    expect(result.current.showingSamples).toBe(true);
    online = true;
    act(() => result.current.reload());
    await flush();
    expect(result.current).toMatchObject({ loading: false, showingSamples: false });
  });

  it("keeps the newer answer when an older load fails after it", async () => {
    const { pending, request } = pendingRequests<string>();
    const { result, onData } = mountLoad(request);
    await flush();
    act(() => result.current.reload());
    await flush();
    await act(async () => pending[1].resolve("newer"));
    await act(async () => pending[0].reject(new Error("late failure")));
    expect(onData.mock.calls).toEqual([["newer", false]]);
    expect(result.current.showingSamples).toBe(false);
  });

  it.each([
    ["an answer", (p: { resolve: (v: string) => void }) => p.resolve("late")],
    ["a failure", (p: { reject: (e: unknown) => void }) => p.reject(new Error("late"))],
  ])("hands over and logs nothing when %s arrives after the screen was left", async (_, settle) => {
    const { pending, request } = pendingRequests<string>();
    const { unmount, onData } = mountLoad(request);
    await flush();
    unmount();
    await act(async () => settle(pending[0] as never));
    expect(onData).not.toHaveBeenCalled();
    expect(errors).not.toHaveBeenCalled();
  });
});
