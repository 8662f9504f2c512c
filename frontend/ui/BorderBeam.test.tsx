import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { BorderBeam, beamPath } from "./BorderBeam";

describe("beamPath", () => {
  it.each([
    // A 60 px beam on a 100 px tall tile: both corners share the height, 50 px each.
    ["size 60 on a 400 x 100 tile", 400, 100, 60, 50],
    ["size 200 on a 300 x 150 card", 300, 150, 200, 75],
    ["size 60 on a large card keeps its radius", 800, 400, 60, 60],
    ["the narrower side decides", 80, 300, 120, 40],
  ])("%s", (_name, width, height, size, radius) => {
    const r = String(radius);
    expect(beamPath(width, height, size)).toBe(
      `M ${r} 0 H ${width - radius} A ${r} ${r} 0 0 1 ${width} ${r} V ${height - radius} ` +
        `A ${r} ${r} 0 0 1 ${width - radius} ${height} H ${r} A ${r} ${r} 0 0 1 0 ${height - radius} ` +
        `V ${r} A ${r} ${r} 0 0 1 ${r} 0 Z`,
    );
  });

  it("has half-circle short sides when the radius is scaled to the tile's height", () => {
    // Both arcs of the right side meet: the straight part between them is empty.
    expect(beamPath(400, 100, 60)).toContain("A 50 50 0 0 1 400 50 V 50 A 50 50 0 0 1 350 100");
  });

  it("collapses to a point for an unmeasured box instead of producing NaN", () => {
    expect(beamPath(0, 0, 200)).not.toContain("NaN");
  });
});

describe("BorderBeam", () => {
  it("starts a lap `delay` seconds in and runs `duration` seconds per lap", () => {
    const { container } = render(<BorderBeam delay={5} duration={15} size={80} anchor={90} colorFrom="#0064D2" />);
    const beam = container.querySelector(".animate-border-beam") as HTMLElement;
    // 5 s into a 15 s lap: a third of the way around.
    expect(beam.style.animationDelay).toBe("-5s");
    expect(beam.style.animationDuration).toBe("15s");
    expect(beam.style.width).toBe("80px");
    expect(beam.style.background).toContain("rgb(0, 100, 210)");
  });

  it("takes the host's corners and lets the pointer through", () => {
    const { container } = render(<BorderBeam className="opacity-80" />);
    const overlay = container.firstElementChild as HTMLElement;
    expect(overlay).toHaveClass("pointer-events-none", "absolute", "inset-0", "rounded-[inherit]", "opacity-80");
    expect(overlay.style.borderWidth).toBe("1.5px");
  });
});

describe("BorderBeam's path", () => {
  type Report = { width: number; height: number };
  const observers: FakeObserver[] = [];
  class FakeObserver {
    target: Element | undefined;
    disconnected = false;
    constructor(private readonly callback: (entries: unknown[]) => void) {
      observers.push(this);
    }
    observe(target: Element) {
      this.target = target;
    }
    unobserve() {}
    disconnect() {
      this.disconnected = true;
    }
    report({ width, height }: Report, borderBox = true) {
      const entry = {
        target: this.target,
        contentRect: { width: width - 3, height: height - 3 },
        borderBoxSize: borderBox ? [{ inlineSize: width, blockSize: height }] : undefined,
      };
      act(() => this.callback([entry]));
    }
  }

  afterEach(() => {
    observers.length = 0;
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("is traced from the observer's reports, never from a forced layout", () => {
    vi.stubGlobal("ResizeObserver", FakeObserver);
    const offsetReads = vi.spyOn(HTMLElement.prototype, "offsetWidth", "get");
    const { container, unmount } = render(<BorderBeam size={60} />);
    const beam = container.querySelector(".animate-border-beam") as HTMLElement;
    const [observer] = observers;
    expect(observer.target).toBe(container.firstElementChild);

    // The first report gives the initial size; a later one retraces.
    observer.report({ width: 400, height: 100 });
    expect(beam.style.offsetPath).toBe(`path("${beamPath(400, 100, 60)}")`);
    observer.report({ width: 300, height: 200 });
    expect(beam.style.offsetPath).toBe(`path("${beamPath(300, 200, 60)}")`);
    // Without a border-box size the 1.5 px border on each side is added back.
    observer.report({ width: 500, height: 120 }, false);
    expect(beam.style.offsetPath).toBe(`path("${beamPath(500, 120, 60)}")`);

    expect(offsetReads).not.toHaveBeenCalled();
    unmount();
    expect(observer.disconnected).toBe(true);
  });
});
