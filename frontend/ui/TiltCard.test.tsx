import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { TiltCard, TiltCardBody, TiltCardLayer, layerTransform, tiltAngles, useMouseEnter } from "./TiltCard";

describe("tiltAngles", () => {
  it.each([
    ["the exact centre", { left: 0, top: 0, width: 500, height: 200 }, 250, 100, 0, 0],
    ["the right edge of a 500 px card at mid-height", { left: 0, top: 0, width: 500, height: 200 }, 500, 100, 0, 10],
    ["the top edge of a 200 px card at mid-width", { left: 0, top: 0, width: 300, height: 200 }, 150, 0, 4, 0],
    ["below and left of centre, card away from the origin", { left: 100, top: 50, width: 400, height: 300 }, 200, 225, -1, -4],
  ])("pointer at %s", (_name, bounds, x, y, rotateX, rotateY) => {
    expect(tiltAngles(bounds, x, y)).toEqual({ rotateX, rotateY });
  });
});

describe("layerTransform", () => {
  it("lifts a translateZ 30 layer while hovered and flattens it otherwise", () => {
    expect(layerTransform(true, { translateZ: 30 })).toBe(
      "translateX(0px) translateY(0px) translateZ(30px) rotateX(0deg) rotateY(0deg) rotateZ(0deg)",
    );
    expect(layerTransform(false, { translateZ: 30, rotateZ: 12, translateX: 4 })).toBe(
      "translateX(0px) translateY(0px) translateZ(0px) rotateX(0deg) rotateY(0deg) rotateZ(0deg)",
    );
  });
});

describe("TiltCard", () => {
  afterEach(() => vi.useRealTimers());

  function setup() {
    const renders = vi.fn();
    function Content() {
      renders();
      return <span>content</span>;
    }
    render(
      <TiltCard>
        <TiltCardBody>
          <TiltCardLayer translateZ={30} data-testid="layer">
            <Content />
          </TiltCardLayer>
        </TiltCardBody>
      </TiltCard>,
    );
    const card = screen.getByText("content").closest("[data-slot=tilt-card]") as HTMLElement;
    vi.spyOn(card, "getBoundingClientRect").mockReturnValue({ left: 0, top: 0, width: 500, height: 200 } as DOMRect);
    return { card, layer: screen.getByTestId("layer"), renders };
  }

  it("tilts under the pointer without re-rendering its content, and goes flat on leaving", () => {
    const { card, layer, renders } = setup();
    expect(layer.style.transform).toBe("");

    fireEvent.mouseEnter(card);
    expect(layer.style.transform).toContain("translateZ(30px)");
    const rendersAfterEnter = renders.mock.calls.length;

    fireEvent.mouseMove(card, { clientX: 500, clientY: 100 });
    expect(card.style.transform).toBe("rotateY(10deg) rotateX(0deg)");
    fireEvent.mouseMove(card, { clientX: 250, clientY: 0 });
    expect(card.style.transform).toBe("rotateY(0deg) rotateX(4deg)");
    expect(renders.mock.calls.length).toBe(rendersAfterEnter);

    fireEvent.mouseLeave(card);
    expect(card.style.transform).toBe("rotateY(0deg) rotateX(0deg)");
    expect(layer.style.transform).toContain("translateZ(0px)");
  });

  it("writes no layer transform at rest, keeping the zero one while the layer sinks back", () => {
    vi.useFakeTimers();
    const { card, layer } = setup();
    const settle = (ms: number) => act(() => vi.advanceTimersByTime(ms));

    fireEvent.mouseEnter(card);
    fireEvent.mouseLeave(card);
    expect(layer.style.transform).toContain("translateZ(0px)");
    settle(150);
    // Back in before it settled, then out again: the wait starts over.
    fireEvent.mouseEnter(card);
    expect(layer.style.transform).toContain("translateZ(30px)");
    fireEvent.mouseLeave(card);
    settle(150);
    expect(layer.style.transform).toContain("translateZ(0px)");
    settle(50);
    expect(layer.style.transform).toBe("");
    expect(layer.getAttribute("style") ?? "").not.toContain("transform");

    // Hovering for longer than the transition never drops the lift.
    fireEvent.mouseEnter(card);
    settle(1000);
    expect(layer.style.transform).toContain("translateZ(30px)");
  });

  it("keeps the layers, not their children, in the card's 3D space", () => {
    const { layer } = setup();
    const body = layer.parentElement!;
    expect(body).toHaveClass("[transform-style:preserve-3d]");
    expect(body.className).not.toContain("[&>*]");
  });

  it("holds still while a mouse button is held: its running transitions pause and the pointer stops tilting it", () => {
    const { card } = setup();
    // jsdom runs no transitions: the card's two stand in, with an animation that is not one.
    class FakeTransition {
      pause = vi.fn();
      play = vi.fn();
    }
    vi.stubGlobal("CSSTransition", FakeTransition);
    const transitions = [new FakeTransition(), new FakeTransition()];
    const beam = { pause: vi.fn(), play: vi.fn() };
    card.getAnimations = vi.fn(() => [...transitions, beam] as unknown as Animation[]);

    fireEvent.mouseEnter(card);
    fireEvent.mouseMove(card, { clientX: 500, clientY: 100 });
    fireEvent.mouseDown(card);
    for (const transition of transitions) expect(transition.pause).toHaveBeenCalledOnce();
    fireEvent.mouseMove(card, { clientX: 250, clientY: 0 });
    expect(card.style.transform).toBe("rotateY(10deg) rotateX(0deg)");

    fireEvent.mouseUp(card);
    for (const transition of transitions) expect(transition.play).toHaveBeenCalledOnce();
    fireEvent.mouseMove(card, { clientX: 250, clientY: 0 });
    expect(card.style.transform).toBe("rotateY(0deg) rotateX(4deg)");

    // Pressed and dragged out: leaving lets it move on and go flat.
    fireEvent.mouseDown(card);
    fireEvent.mouseLeave(card);
    for (const transition of transitions) expect(transition.play).toHaveBeenCalledTimes(2);
    expect(card.style.transform).toBe("rotateY(0deg) rotateX(0deg)");
    expect(beam.pause).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });

  it("carries its transforms as 200 ms linear transitions", () => {
    const { card, layer } = setup();
    for (const element of [card, layer]) expect(element).toHaveClass("duration-200", "ease-linear");
  });
});

describe("useMouseEnter", () => {
  it("fails outside a tilt card", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Orphan() {
      useMouseEnter();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("useMouseEnter must be used within a MouseEnterProvider");
    expect(() => render(<TiltCardLayer translateZ={5} />)).toThrow(
      "useMouseEnter must be used within a MouseEnterProvider",
    );
  });
});
