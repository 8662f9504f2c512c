import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { useRowMotion } from "./rowMotion";

type FakeAnimation = {
  keyframes: Record<string, unknown[]>;
  options: KeyframeAnimationOptions;
  progress: number | null;
  playState: AnimationPlayState;
  cancelled: boolean;
  finish: () => void;
};

/** Element.animate, which the test document lacks, with animations the test moves by hand. */
function fakeAnimations() {
  const started: FakeAnimation[] = [];
  Object.defineProperty(HTMLElement.prototype, "animate", {
    configurable: true,
    value(keyframes: Record<string, unknown[]>, options: KeyframeAnimationOptions) {
      let resolve!: () => void;
      let reject!: (reason: unknown) => void;
      const finished = new Promise<void>((yes, no) => ([resolve, reject] = [yes, no]));
      // As in browsers, a cancelled animation's rejected promise counts as handled.
      finished.catch(() => {});
      const fake: FakeAnimation = {
        keyframes,
        options,
        progress: 0,
        playState: "running",
        cancelled: false,
        finish: () => {
          fake.playState = "finished";
          fake.progress = null;
          resolve();
        },
      };
      started.push(fake);
      return {
        finished,
        get playState() {
          return fake.playState;
        },
        effect: { getComputedTiming: () => ({ progress: fake.progress }) },
        cancel: () => {
          fake.cancelled = true;
          reject(new DOMException("cancelled", "AbortError"));
        },
      };
    },
  });
  return started;
}

function Row(props: { enter: boolean; leaving: boolean; onLeft?: () => void }) {
  const ref = useRef<HTMLTableRowElement>(null);
  useRowMotion(ref, props);
  return (
    <table>
      <tbody>
        <tr ref={ref} />
      </tbody>
    </table>
  );
}

const course = (animation: FakeAnimation) => Object.values(animation.keyframes)[0];

describe("a table row's motion", () => {
  afterEach(() => {
    delete (HTMLElement.prototype as { animate?: unknown }).animate;
  });

  it("enters from below, leaves upwards and is removed once the exit has run", async () => {
    const started = fakeAnimations();
    const onLeft = vi.fn();
    const { rerender } = render(<Row enter leaving={false} onLeft={onLeft} />);
    const [slide, fade] = started;
    expect(course(slide)).toEqual(["translateY(10px)", "translateY(0px)"]);
    expect(slide.options.easing).toMatch(/^linear\(0, /);
    expect(course(fade)).toEqual([0, 1]);
    expect(fade.options).toMatchObject({ duration: 300, easing: "cubic-bezier(0.25, 0.1, 0.35, 1)", fill: "none" });

    slide.finish();
    fade.finish();
    rerender(<Row enter leaving onLeft={onLeft} />);
    const [, , exitSlide, exitFade] = started;
    expect(course(exitSlide)).toEqual(["translateY(0px)", "translateY(-10px)"]);
    expect(course(exitFade)).toEqual([1, 0]);
    // It stays faded out until the table drops it.
    expect(exitFade.options.fill).toBe("forwards");
    expect(onLeft).not.toHaveBeenCalled();
    await act(async () => {
      exitSlide.finish();
      exitFade.finish();
    });
    expect(onLeft).toHaveBeenCalledTimes(1);
  });

  it("turns round from where it stands when its listing comes back mid-way", async () => {
    const started = fakeAnimations();
    const onLeft = vi.fn();
    const { rerender } = render(<Row enter leaving={false} onLeft={onLeft} />);
    started[0].progress = 0.5;
    started[1].progress = 0.25;
    rerender(<Row enter leaving onLeft={onLeft} />);
    expect(started.slice(0, 2).every((animation) => animation.cancelled)).toBe(true);
    expect(course(started[2])).toEqual(["translateY(5px)", "translateY(-10px)"]);
    expect(course(started[3])).toEqual([0.25, 0]);

    started[2].progress = 0.5;
    started[3].progress = 0.5;
    rerender(<Row enter leaving={false} onLeft={onLeft} />);
    expect(course(started[4])).toEqual(["translateY(-2.5px)", "translateY(0px)"]);
    expect(course(started[5])).toEqual([0.125, 1]);
    await act(async () => {});
    expect(onLeft).not.toHaveBeenCalled();
  });

  it("appears at once when it was only scrolled into view, and leaves at once without animations", () => {
    const started = fakeAnimations();
    render(<Row enter={false} leaving={false} />);
    expect(started).toEqual([]);

    delete (HTMLElement.prototype as { animate?: unknown }).animate;
    const onLeft = vi.fn();
    const { rerender } = render(<Row enter leaving={false} onLeft={onLeft} />);
    rerender(<Row enter leaving onLeft={onLeft} />);
    expect(onLeft).toHaveBeenCalledTimes(1);
  });
});
