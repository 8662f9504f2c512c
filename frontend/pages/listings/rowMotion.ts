import { useLayoutEffect, useRef, type RefObject } from "react";
import { DEFAULT_TWEEN, OFFSET_SPRING, springCurve } from "../../ui/spring";

/** How far a row slides as it enters (from below) or leaves (upwards), in px. */
const SLIDE = 10;
const SLIDE_CURVE = springCurve(OFFSET_SPRING, SLIDE);

type Pose = { opacity: number; y: number };
const BELOW: Pose = { opacity: 0, y: SLIDE };
const SHOWN: Pose = { opacity: 1, y: 0 };
const ABOVE: Pose = { opacity: 0, y: -SLIDE };

/** Where a row stands while its motion runs (this reads the page's styles, so only on a change of course). */
function poseNow(row: HTMLElement): Pose {
  const style = getComputedStyle(row);
  const y = style.transform && style.transform !== "none" ? new DOMMatrixReadOnly(style.transform).m42 : 0;
  return { opacity: Number.parseFloat(style.opacity) || 0, y };
}

/**
 * Slides and fades `row` from one pose to another: the slide on the offset
 * spring, the fade on the default tween. Both run as the browser's own
 * animations of transform and opacity, which its compositor plays without
 * the page's main thread: a search keystroke that brings rows in and out
 * pays only for starting them. A row that has left keeps its last pose
 * until it is removed.
 */
function glide(row: HTMLElement, from: Pose, to: Pose): Animation[] {
  const fill: FillMode = to === SHOWN ? "none" : "forwards";
  return [
    row.animate(
      { transform: [`translateY(${from.y}px)`, `translateY(${to.y}px)`] },
      { duration: SLIDE_CURVE.duration, easing: SLIDE_CURVE.easing, fill },
    ),
    row.animate({ opacity: [from.opacity, to.opacity] }, { ...DEFAULT_TWEEN, fill }),
  ];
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
  const running = useRef<Animation[]>([]);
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
    const midway = running.current.some((animation) => animation.playState === "running");
    const from = first ? (leaving ? SHOWN : BELOW) : midway ? poseNow(row) : leaving ? SHOWN : ABOVE;
    for (const animation of running.current) animation.cancel();
    const animations = glide(row, from, leaving ? ABOVE : SHOWN);
    running.current = animations;
    if (leaving) {
      // A cancelled exit (the row turned round) rejects; only a finished one removes the row.
      Promise.all(animations.map((animation) => animation.finished)).then(
        () => latestOnLeft.current?.(),
        () => {},
      );
    }
    // `enter` counts only at mount.
  }, [rowRef, leaving]);

  useLayoutEffect(
    () => () => {
      for (const animation of running.current) animation.cancel();
    },
    [],
  );
}
