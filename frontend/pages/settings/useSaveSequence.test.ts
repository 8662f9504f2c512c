import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSaveSequence } from "./useSaveSequence";

type Phase = "Save Changes" | "Saving..." | "Saved!";

function phase(state: { saving: boolean; saved: boolean }): Phase {
  if (state.saving) return "Saving...";
  return state.saved ? "Saved!" : "Save Changes";
}

/** A save request that the test settles by hand. */
function pendingSave() {
  let settle!: { resolve: () => void; reject: (error: unknown) => void };
  const request = () =>
    new Promise<unknown>((resolve, reject) => {
      settle = { resolve: () => resolve(undefined), reject };
    });
  return { request, settle: () => settle };
}

const describeFailure = (error: unknown) => `Not saved: ${(error as Error).message}`;

describe("save sequence", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows saving while the request runs and saved for two seconds only after the service confirmed", async () => {
    const { result } = renderHook(() => useSaveSequence());
    const { request, settle } = pendingSave();
    act(() => void result.current.save(request, describeFailure));
    // However long the service takes, nothing claims success before it answers.
    act(() => vi.advanceTimersByTime(5000));
    expect(phase(result.current)).toBe("Saving...");
    await act(async () => settle().resolve());
    expect(phase(result.current)).toBe("Saved!");
    act(() => vi.advanceTimersByTime(1999));
    expect(phase(result.current)).toBe("Saved!");
    act(() => vi.advanceTimersByTime(1));
    expect(phase(result.current)).toBe("Save Changes");
    expect(result.current.failure).toBeUndefined();
  });

  it("reports a failed save in words and never shows saved", async () => {
    const { result } = renderHook(() => useSaveSequence());
    const { request, settle } = pendingSave();
    act(() => void result.current.save(request, describeFailure));
    await act(async () => settle().reject(new Error("Service restarting")));
    expect(phase(result.current)).toBe("Save Changes");
    expect(result.current.failure).toBe("Not saved: Service restarting");
    expect(vi.getTimerCount()).toBe(0);

    // The next attempt clears the message while it runs.
    act(() => void result.current.save(request, describeFailure));
    expect(result.current.failure).toBeUndefined();
    await act(async () => settle().resolve());
    expect(phase(result.current)).toBe("Saved!");
  });

  it("lets the first save's reset end a second save's 'Saved!' early", async () => {
    const { result } = renderHook(() => useSaveSequence());
    await act(async () => result.current.save(async () => {}, describeFailure));
    act(() => vi.advanceTimersByTime(1500));
    await act(async () => result.current.save(async () => {}, describeFailure));
    expect(phase(result.current)).toBe("Saved!");
    act(() => vi.advanceTimersByTime(500));
    expect(phase(result.current)).toBe("Save Changes");
  });

  it("ignores presses while saving", async () => {
    const { result } = renderHook(() => useSaveSequence());
    const request = vi.fn(() => new Promise<unknown>(() => {}));
    act(() => void result.current.save(request, describeFailure));
    act(() => void result.current.save(request, describeFailure));
    expect(request).toHaveBeenCalledTimes(1);
  });

  it("changes nothing once the screen is gone", async () => {
    const { result, unmount } = renderHook(() => useSaveSequence());
    const { request, settle } = pendingSave();
    act(() => void result.current.save(request, describeFailure));
    unmount();
    await act(async () => settle().resolve());
    expect(vi.getTimerCount()).toBe(0);
  });
});
