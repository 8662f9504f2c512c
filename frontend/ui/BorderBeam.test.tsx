import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { BorderBeam, beamKeyframes, trackRadius } from "./BorderBeam";

/** Where a keyframe puts the beam's anchor and which way it points. */
function pose(transform: string) {
  const match = /^translate\((-?[\d.]+)px, (-?[\d.]+)px\) rotate\((-?[\d.]+)deg\)$/.exec(transform);
  if (!match) throw new Error(`unexpected transform ${transform}`);
  return { x: Number(match[1]), y: Number(match[2]), angle: Number(match[3]) };
}

/** The pose at a share of the lap, between the keyframes around it, as the browser interpolates. */
function poseAt(width: number, height: number, radius: number, share: number) {
  const frames = beamKeyframes(width, height, radius);
  const next = frames.findIndex((frame) => frame.offset >= share);
  const b = frames[next];
  const a = frames[Math.max(0, next - 1)];
  const t = b.offset === a.offset ? 1 : (share - a.offset) / (b.offset - a.offset);
  const [p, q] = [pose(a.transform), pose(b.transform)];
  return { x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t, angle: p.angle + (q.angle - p.angle) * t };
}

describe("the beam's track", () => {
  it.each([
    // A 60 px beam on a 100 px tall tile: both corners share the height, 50 px each.
    ["size 60 on a 400 x 100 tile", 400, 100, 60, 50],
    ["size 200 on a 300 x 150 card", 300, 150, 200, 75],
    ["size 60 on a large card keeps its radius", 800, 400, 60, 60],
    ["the narrower side decides", 80, 300, 120, 40],
  ])("%s", (_name, width, height, size, radius) => {
    expect(trackRadius(width, height, size)).toBe(radius);
    const frames = beamKeyframes(width, height, size);
    // From the end of the top-left corner, clockwise, back to the start.
    expect(pose(frames[0].transform)).toEqual({ x: radius, y: 0, angle: 0 });
    expect(pose(frames[frames.length - 1].transform)).toEqual({ x: radius, y: 0, angle: 360 });
    expect(frames[0].offset).toBe(0);
    expect(frames[frames.length - 1].offset).toBe(1);
    // Every keyframe lies on the rounded outline.
    for (const frame of frames) {
      const { x, y } = pose(frame.transform);
      const dx = Math.max(radius - x, 0, x - (width - radius));
      const dy = Math.max(radius - y, 0, y - (height - radius));
      const onStraight = (dx === 0 && (y === 0 || y === height)) || (dy === 0 && (x === 0 || x === width));
      const onCorner = Math.abs(Math.hypot(dx, dy) - radius) < 0.01;
      expect(onStraight || onCorner, frame.transform).toBe(true);
    }
  });

  it("runs at one speed and turns with the outline", () => {
    // 400 x 100 with 50 px corners: straights of 300 and 0 px, corners of 25π px each.
    const lap = 2 * 300 + 2 * Math.PI * 50;
    const at = (distance: number) => poseAt(400, 100, 60, distance / lap);
    const top = at(150);
    expect(top).toMatchObject({ y: 0, angle: 0 });
    expect(top.x).toBeCloseTo(150 + 50, 2);
    // Half-way round the right-hand half circle: at its far right, pointing down.
    const right = at(300 + 25 * Math.PI);
    expect(right.x).toBeCloseTo(400, 1);
    expect(right.y).toBeCloseTo(50, 1);
    expect(right.angle).toBeCloseTo(90, 2);
    // Along the bottom, leftwards.
    const bottom = at(300 + 50 * Math.PI + 100);
    expect(bottom).toMatchObject({ y: 100, angle: 180 });
    expect(bottom.x).toBeCloseTo(250, 2);
  });

  it("turns in place at square corners and stays still for an unmeasured box", () => {
    const frames = beamKeyframes(200, 100, 0).map((frame) => ({ offset: frame.offset, ...pose(frame.transform) }));
    expect(frames).toEqual([
      { offset: 0, x: 0, y: 0, angle: 0 },
      { offset: 0.333333, x: 200, y: 0, angle: 0 },
      { offset: 0.333333, x: 200, y: 0, angle: 90 },
      { offset: 0.5, x: 200, y: 100, angle: 90 },
      { offset: 0.5, x: 200, y: 100, angle: 180 },
      { offset: 0.833333, x: 0, y: 100, angle: 180 },
      { offset: 0.833333, x: 0, y: 100, angle: 270 },
      { offset: 1, x: 0, y: 0, angle: 270 },
      { offset: 1, x: 0, y: 0, angle: 360 },
    ]);
    expect(beamKeyframes(0, 0, 200)).toEqual([]);
  });
});

describe("BorderBeam", () => {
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

  /** Element.animate, which the test document lacks, recording each lap it starts. */
  function fakeAnimate() {
    type Lap = {
      keyframes: unknown;
      options: KeyframeAnimationOptions;
      effect: { setKeyframes: ReturnType<typeof vi.fn> };
      playState: AnimationPlayState;
      currentTime: number | null;
      pause: () => void;
      play: () => void;
      cancel: ReturnType<typeof vi.fn>;
    };
    const laps: Lap[] = [];
    const animate = vi.fn(function (keyframes: unknown, options: KeyframeAnimationOptions) {
      const lap: Lap = {
        keyframes,
        options,
        effect: { setKeyframes: vi.fn() },
        playState: "running",
        currentTime: 0,
        pause: () => (lap.playState = "paused"),
        play: () => (lap.playState = "running"),
        cancel: vi.fn(),
      };
      laps.push(lap);
      return lap;
    });
    Object.defineProperty(HTMLElement.prototype, "animate", { value: animate, configurable: true });
    return laps;
  }

  afterEach(() => {
    observers.length = 0;
    delete (HTMLElement.prototype as { animate?: unknown }).animate;
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("takes the host's corners and lets the pointer through", () => {
    const { container } = render(<BorderBeam className="opacity-80" size={80} anchor={90} colorFrom="#0064D2" />);
    const overlay = container.firstElementChild as HTMLElement;
    expect(overlay).toHaveClass("pointer-events-none", "absolute", "inset-0", "rounded-[inherit]", "opacity-80");
    expect(overlay.style.borderWidth).toBe("1.5px");
    // An 80 px square whose point 90 % from its back edge, half-way up, is the one on the track.
    const light = container.querySelector("[data-slot=border-beam-light]") as HTMLElement;
    expect(light.style).toMatchObject({ width: "80px", height: "80px", left: "-72px", top: "-40px", transformOrigin: "90% 50%" });
    expect(light.style.background).toContain("rgb(0, 100, 210)");
  });

  it("starts its lap `delay` seconds in, retraces it on resize, and never forces a layout", () => {
    vi.stubGlobal("ResizeObserver", FakeObserver);
    const laps = fakeAnimate();
    // The test document has no animation timeline; the beam then keeps time by the page's clock.
    const clock = vi.spyOn(performance, "now").mockReturnValue(1_000);
    const offsetReads = vi.spyOn(HTMLElement.prototype, "offsetWidth", "get");
    const { container, unmount } = render(<BorderBeam size={60} delay={5} duration={15} />);
    const [observer] = observers;
    expect(observer.target).toBe(container.firstElementChild);
    expect(laps).toHaveLength(0);

    // The first report gives the initial size and starts the lap: 5 s into a
    // 15 s lap, a third of the way around.
    observer.report({ width: 400, height: 100 });
    expect(laps).toHaveLength(1);
    expect(laps[0].keyframes).toEqual(beamKeyframes(400, 100, 60));
    expect(laps[0].options).toMatchObject({ duration: 15_000, delay: -5_000, iterations: Infinity, easing: "linear" });

    // A later report redraws the track of the same lap.
    observer.report({ width: 300, height: 200 });
    // Without a border-box size the 1.5 px border on each side is added back.
    observer.report({ width: 500, height: 120 }, false);
    expect(laps).toHaveLength(1);
    const [lap] = laps;
    expect(lap.effect.setKeyframes.mock.calls).toEqual([[beamKeyframes(300, 200, 60)], [beamKeyframes(500, 120, 60)]]);

    // Hidden, the lap pauses; shown again, it goes on where it would have
    // been had it kept running, on the track it had.
    observer.report({ width: 0, height: 0 });
    expect(lap.playState).toBe("paused");
    lap.currentTime = 200;
    clock.mockReturnValue(4_000);
    observer.report({ width: 500, height: 120 });
    expect(lap.playState).toBe("running");
    expect(lap.currentTime).toBe(3_000);
    expect(lap.effect.setKeyframes).toHaveBeenCalledTimes(2);

    expect(offsetReads).not.toHaveBeenCalled();
    unmount();
    expect(observer.disconnected).toBe(true);
    expect(lap.cancel).toHaveBeenCalled();
  });
});
