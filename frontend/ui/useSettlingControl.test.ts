import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SETTLE_MS, useSettlingControl } from "./useSettlingControl";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function pending() {
  let finish!: () => void;
  const promise = new Promise<void>((resolve) => (finish = resolve));
  return { promise, finish };
}

describe("useSettlingControl", () => {
  it("starts nothing else while work runs, and shows it busy until the answer", async () => {
    const { result } = renderHook(() => useSettlingControl());
    const answer = pending();
    const first = vi.fn(() => answer.promise);
    const second = vi.fn();
    act(() => expect(result.current.start(first)).toBe(true));
    expect(result.current.busy).toBe(true);
    act(() => expect(result.current.start(second)).toBe(false));
    await act(async () => answer.finish());
    expect(result.current.busy).toBe(false);
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).not.toHaveBeenCalled();
  });

  it.each([
    ["just after the answer", SETTLE_MS - 250, false],
    ["a moment before settling", SETTLE_MS - 1, false],
    ["once settled", SETTLE_MS, true],
  ])("a click %s is taken: %s", async (_when, wait, taken) => {
    const { result } = renderHook(() => useSettlingControl());
    act(() => void result.current.start(() => undefined));
    await act(async () => {});
    expect(result.current.settling).toBe(true);
    act(() => vi.advanceTimersByTime(wait));
    const next = vi.fn();
    act(() => result.current.guard(next)());
    act(() => void result.current.start(next));
    await act(async () => {});
    expect(next).toHaveBeenCalledTimes(taken ? 2 : 0);
  });

  it("settles after failed work as after any answer", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useSettlingControl());
    act(() => void result.current.start(() => Promise.reject(new Error("down"))));
    await act(async () => {});
    expect(result.current.busy).toBe(false);
    expect(result.current.settling).toBe(true);
    act(() => vi.advanceTimersByTime(SETTLE_MS));
    expect(result.current.settling).toBe(false);
    errors.mockRestore();
  });

  it("lets a guarded handler through when no work ran", () => {
    const { result } = renderHook(() => useSettlingControl());
    const open = vi.fn();
    result.current.guard(open)("now");
    expect(open).toHaveBeenCalledWith("now");
  });
});
