import { useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ScreenErrorBoundary, ScreenLoadError } from "./ScreenErrorBoundary";

// A screen that fails to draw while `thrown` is set, and counts how often it is created.
const screenState = { thrown: undefined as unknown, failing: false, mounts: 0 };
function FlakyScreen() {
  useEffect(() => {
    screenState.mounts += 1;
  }, []);
  if (screenState.failing) throw screenState.thrown;
  return <h1>Screen</h1>;
}

const shown = (resetKey: string) => (
  <ScreenErrorBoundary resetKey={resetKey}>
    <FlakyScreen />
  </ScreenErrorBoundary>
);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  Object.assign(screenState, { thrown: new TypeError("x.map is not a function"), failing: true, mounts: 0 });
});
afterEach(() => vi.restoreAllMocks());

describe("ScreenErrorBoundary", () => {
  it.each([
    ["an error", new TypeError("x.map is not a function")],
    ["a string", "broken"],
    ["null", null],
    ["undefined", undefined],
  ])("shows the panel whatever is thrown: %s", (_name, thrown) => {
    screenState.thrown = thrown;
    render(shown("/a"));
    expect(screen.getByRole("alert")).toHaveTextContent("This screen could not be shown.");
    expect(screen.getByRole("button", { name: "Reload" })).toBeInTheDocument();
    const logged = vi.mocked(console.error).mock.calls.find((call) => call[0] === "Screen failed to draw:");
    expect(logged?.slice(1)).toEqual([thrown, expect.stringContaining("FlakyScreen")]);
  });

  it("draws the screen anew on Reload", async () => {
    render(shown("/a"));
    screenState.failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Reload" }));
    expect(screen.getByRole("heading", { name: "Screen" })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screenState.mounts).toBe(1);
  });

  it("gives another route its own attempt, and keeps the panel while the route stays", () => {
    const { rerender } = render(shown("/a"));
    screenState.failing = false;
    rerender(shown("/a"));
    expect(screen.getByRole("alert")).toBeInTheDocument();
    rerender(shown("/b"));
    expect(screen.getByRole("heading", { name: "Screen" })).toBeInTheDocument();
  });

  it("says a screen's code could not be fetched when that is what failed", () => {
    screenState.thrown = new ScreenLoadError(new TypeError("Failed to fetch dynamically imported module"));
    render(shown("/a"));
    expect(screen.getByRole("alert")).toHaveTextContent("This screen could not be loaded.");
  });
});
