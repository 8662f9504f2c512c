import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { Input, glowBackground } from "./Input";

describe("Input", () => {
  let frames: FrameRequestCallback[];

  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal("cancelAnimationFrame", (id: number) => {
      frames[id - 1] = () => {};
    });
  });

  afterEach(() => vi.unstubAllGlobals());

  function setup() {
    render(<Input placeholder="Search listings..." className="pl-10" />);
    const field = screen.getByPlaceholderText("Search listings...");
    const frame = field.parentElement as HTMLElement;
    vi.spyOn(frame, "getBoundingClientRect").mockReturnValue({ left: 10, top: 20, width: 300, height: 44 } as DOMRect);
    return { field, frame };
  }

  it("recomputes the glow at most once per display frame, at the last pointer position", () => {
    const { frame } = setup();
    fireEvent.mouseEnter(frame, { clientX: 20, clientY: 30 });
    fireEvent.mouseMove(frame, { clientX: 40, clientY: 30 });
    fireEvent.mouseMove(frame, { clientX: 60, clientY: 32 });
    expect(frames).toHaveLength(1);

    frames[0](0);
    expect(frame.style.backgroundImage).toBe(glowBackground(50, 12, 100));

    fireEvent.mouseMove(frame, { clientX: 70, clientY: 32 });
    expect(frames).toHaveLength(2);
  });

  it("drops the glow at once when the pointer leaves, even with a frame pending", () => {
    const { frame } = setup();
    fireEvent.mouseMove(frame, { clientX: 60, clientY: 32 });
    fireEvent.mouseLeave(frame);
    expect(frame.style.backgroundImage).toBe(glowBackground(50, 12, 0));
    frames.forEach((callback) => callback(0));
    expect(frame.style.backgroundImage).toBe(glowBackground(50, 12, 0));
  });

  it("gives the screen's styling and the field's properties to the field, not the frame", () => {
    const { field, frame } = setup();
    expect(field).toHaveClass("pl-10", "px-3");
    expect(field).toHaveAttribute("type", "text");
    expect(frame).not.toHaveClass("pl-10");
  });
});
