import { useLayoutEffect, useRef, type RefObject } from "react";
import { DEFAULT_TWEEN_TIMING, OFFSET_SPRING, springCurve } from "../../ui/motionRules";

/** How far a row slides as it enters (from below) or leaves (upwards), in px. */
const SLIDE = 10;
const SLIDE_CURVE = springCurve(OFFSET_SPRING, SLIDE);

type Pose = { opacity: number; y: number };
const BELOW: Pose = { opacity: 0, y: SLIDE };
const SHOWN: Pose = { opacity: 1, y: 0 };
const ABOVE: Pose = { opacity: 0, y: -SLIDE };

/** A row's motion under way: its two animations and the poses they go between. */
type Course = { slide: Animation; fade: Animation; from: Pose; to: Pose };

/** How far along an animation is, eased; a finished one stands at its end. */
function progressOf(animation: Animation): number {
  const progress = animation.effect?.getComputedTiming().progress;
  return typeof progress === "number" ? progress : animation.playState === "finished" ? 1 : 0;
}

/**
 * Where a row stands on its course, worked out from the animations' progress:
 * reading the row's computed style instead would make the browser restyle
 * the page in the middle of a keystroke.
 */
function poseOn({ slide, fade, from, to }: Course): Pose {
  return {
    y: from.y + (to.y - from.y) * progressOf(slide),
    opacity: from.opacity + (to.opacity - from.opacity) * progressOf(fade),
  };
}

/**
 * Slides and fades `row` from one pose to another: the slide on the offset
 * spring, the fade on the default tween. Both run as the browser's own
 * animations of transform and opacity, which its compositor plays without
 * the page's main thread: a search keystroke that brings rows in and out
 * pays only for starting them. A row that has left keeps its last pose
 * until it is removed.
 */
function glide(row: HTMLElement, from: Pose, to: Pose): Course {
  const fill: FillMode = to === SHOWN ? "none" : "forwards";
  return {
    slide: row.animate(
      { transform: [`translateY(${from.y}px)`, `translateY(${to.y}px)`] },
      { duration: SLIDE_CURVE.duration, easing: SLIDE_CURVE.easing, fill },
    ),
    fade: row.animate({ opacity: [from.opacity, to.opacity] }, { ...DEFAULT_TWEEN_TIMING, fill }),
    from,
    to,
  };
}

/**
 * The enter and exit motion of a table row. A row mounted with `enter` fades
 * in from 10 px below; when `leaving` turns on it fades out 10 px upwards and
 * then calls `onLeft`; if it turns off again first (its listing came back),
 * the row turns round from wherever it is.
 */
export function useRowMotion(
  rowRef: RefObject<HTMLElement | null>,
  { enter, leaving, onLeft }: { enter: boolean; leaving: boolean; onLeft?: () => void },
) {
  const course = useRef<Course | null>(null);
  const mounted = useRef(false);
  const latestOnLeft = useRef(onLeft);
  useLayoutEffect(() => {
    latestOnLeft.current = onLeft;
  });

  useLayoutEffect(() => {
    const row = rowRef.current;
    const first = !mounted.current;
    mounted.current = true;
    if (!row || (first && !enter && !leaving)) return;
    if (typeof row.animate !== "function") {
      // No animations here (a test document): the row leaves at once.
      if (leaving) latestOnLeft.current?.();
      return;
    }
    const previous = course.current;
    const from = previous ? poseOn(previous) : leaving ? SHOWN : BELOW;
    previous?.slide.cancel();
    previous?.fade.cancel();
    const next = glide(row, from, leaving ? ABOVE : SHOWN);
    course.current = next;
    if (leaving) {
      // A cancelled exit (the row turned round) rejects; only a finished one removes the row.
      Promise.all([next.slide.finished, next.fade.finished]).then(
        () => latestOnLeft.current?.(),
        () => {},
      );
    }
    // `enter` counts only at mount.
  }, [rowRef, leaving]);

  useLayoutEffect(
    () => () => {
      course.current?.slide.cancel();
      course.current?.fade.cancel();
    },
    [],
  );
}
