/** A damped spring, as the theme's motion rules give it. */
export type Spring = { stiffness: number; damping: number; mass?: number };

/** The spring that moves position offsets and rotations. */
export const OFFSET_SPRING: Spring = { stiffness: 500, damping: 25, mass: 1 };

const TWEEN_CURVE = [0.25, 0.1, 0.35, 1] as const;

/** The tween of every other value (opacity, colours, sizes): 0.3 s on this curve, as motion takes it. */
export const DEFAULT_TWEEN = { duration: 0.3, ease: TWEEN_CURVE } as const;

/** The same tween for the browser's own animations (`element.animate`). */
export const DEFAULT_TWEEN_TIMING = {
  duration: DEFAULT_TWEEN.duration * 1000,
  easing: `cubic-bezier(${TWEEN_CURVE.join(", ")})`,
} as const;

/** A spring's course over a given distance, for the browser's own animations. */
export type SpringCurve = {
  /** Until it settles, in ms. */
  duration: number;
  /** Progress against time as a CSS `linear()` easing; it overshoots where the spring does. */
  easing: string;
};

/** Settling: slower than this, in units per second... */
const REST_SPEED = 10;
/** ...and within this many units of the target. */
const REST_DELTA = 0.5;
const STEP_MS = 1;
const SAMPLE_MS = 10;
const LONGEST_MS = 10_000;

/** Offset and speed of a spring released at rest `span` units from its target, after `t` seconds. */
function springState({ stiffness, damping, mass = 1 }: Spring, span: number): (t: number) => [number, number] {
  const natural = Math.sqrt(stiffness / mass);
  const ratio = damping / (2 * Math.sqrt(stiffness * mass));
  if (ratio < 1) {
    const decay = ratio * natural;
    const frequency = natural * Math.sqrt(1 - ratio * ratio);
    return (t) => {
      const envelope = span * Math.exp(-decay * t);
      return [
        envelope * (Math.cos(frequency * t) + (decay / frequency) * Math.sin(frequency * t)),
        (-envelope * Math.sin(frequency * t) * natural * natural) / frequency,
      ];
    };
  }
  if (ratio === 1) {
    return (t) => [span * (1 + natural * t) * Math.exp(-natural * t), -span * natural * natural * t * Math.exp(-natural * t)];
  }
  const root = natural * Math.sqrt(ratio * ratio - 1);
  const [r1, r2] = [-natural * ratio + root, -natural * ratio - root];
  const [a, b] = [(span * r2) / (r2 - r1), (-span * r1) / (r2 - r1)];
  return (t) => [a * Math.exp(r1 * t) + b * Math.exp(r2 * t), a * r1 * Math.exp(r1 * t) + b * r2 * Math.exp(r2 * t)];
}

/**
 * Runs `spring` from `distance` units away to its target, starting at rest, and
 * returns its course as an easing for an animation of that duration. Handing
 * the course to the browser as an easing lets the compositor run the motion,
 * off the page's main thread.
 */
export function springCurve(spring: Spring, distance: number): SpringCurve {
  const span = Math.abs(distance);
  if (span === 0 || spring.stiffness <= 0 || (spring.mass ?? 1) <= 0) return { duration: 0, easing: "linear" };
  const state = springState(spring, span);
  let elapsed = 0;
  for (; elapsed < LONGEST_MS; elapsed += STEP_MS) {
    const [offset, speed] = state(elapsed / 1000);
    if (elapsed > 0 && Math.abs(speed) < REST_SPEED && Math.abs(offset) < REST_DELTA) break;
  }
  // Whole sampling steps, so that the points of the easing are evenly spaced in time.
  elapsed = Math.ceil(elapsed / SAMPLE_MS) * SAMPLE_MS;
  const points: number[] = [];
  for (let t = 0; t < elapsed; t += SAMPLE_MS) points.push(Number((1 - state(t / 1000)[0] / span).toFixed(4)));
  // The last point is the target itself: a settled spring stands there.
  points.push(1);
  return { duration: elapsed, easing: `linear(${points.join(", ")})` };
}
