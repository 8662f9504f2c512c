import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSaveSequence } from "./useSaveSequence";

type Phase = "Save Changes" | "Saving..." | "Saved!";

function phase(state: { saving: boolean; saved: boolean }): Phase {
  if (state.saving) return "Saving...";
  return state.saved ? "Saved!" : "Save Changes";
}

describe("save sequence", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** Presses save at the given moments (ms) and reads the phase at each checkpoint. */
  function timeline(presses: number[], checkpoints: number[]): Record<number, Phase> {
    const { result } = renderHook(() => useSaveSequence());
    const events = [
      ...presses.map((at) => ({ at, press: true })),
      ...checkpoints.map((at) => ({ at, press: false })),
    ].sort((a, b) => a.at - b.at || Number(b.press) - Number(a.press));
    const seen: Record<number, Phase> = {};
    let clock = 0;
    for (const event of events) {
      act(() => vi.advanceTimersByTime(event.at - clock));
      clock = event.at;
      if (event.press) act(() => result.current.save());
      else seen[event.at] = phase(result.current);
    }
    return seen;
  }

  it("shows saving for a second, saved for two, then the resting state", () => {
    expect(timeline([0], [0, 999, 1000, 2999, 3000, 10_000])).toEqual({
      0: "Saving...",
      999: "Saving...",
      1000: "Saved!",
      2999: "Saved!",
      3000: "Save Changes",
      10_000: "Save Changes",
    });
  });

  it("lets the first save's reset end a second save's 'Saved!' early", () => {
    // Second press 0.5 s after "Saved!" appeared: saving 1500-2500, then the
    // first reset at 3000 ends its "Saved!" after only half a second.
    expect(timeline([0, 1500], [1499, 1500, 2499, 2500, 2999, 3000, 4499, 4500])).toEqual({
      1499: "Saved!",
      1500: "Saving...",
      2499: "Saving...",
      2500: "Saved!",
      2999: "Saved!",
      3000: "Save Changes",
      4499: "Save Changes",
      4500: "Save Changes",
    });
  });

  it("ignores presses while saving", () => {
    const { result } = renderHook(() => useSaveSequence());
    act(() => result.current.save());
    act(() => vi.advanceTimersByTime(500));
    act(() => result.current.save());
    expect(vi.getTimerCount()).toBe(1);
  });

  it("drops pending steps when the screen goes", () => {
    const { result, unmount } = renderHook(() => useSaveSequence());
    act(() => result.current.save());
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
