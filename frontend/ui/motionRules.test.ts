import { describe, expect, it } from "vitest";
import { OFFSET_SPRING, springCurve } from "./motionRules";

const points = (easing: string) => easing.replace(/^linear\(|\)$/g, "").split(", ").map(Number);

describe("springCurve", () => {
  it("runs the offset spring over a 10 px slide: a quick overshoot, settled within half a second", () => {
    const { duration, easing } = springCurve(OFFSET_SPRING, 10);
    const course = points(easing);
    expect(course[0]).toBe(0);
    // One point every 10 ms, evenly spaced as linear() spaces them.
    expect(course).toHaveLength(duration / 10 + 1);
    expect(course[course.length - 1]).toBe(1);
    // Underdamped (damping ratio about 0.56): it passes the target and comes back.
    expect(Math.max(...course)).toBeGreaterThan(1.05);
    expect(Math.max(...course)).toBeLessThan(1.2);
    // Settled (slower than 10 px/s, within 0.5 px) after about a quarter of a second.
    expect(duration).toBeGreaterThan(150);
    expect(duration).toBeLessThan(500);
    // Analytically, 50 ms in: 1 - e^(-12.5 t) (cos wt + 0.674 sin wt), w = 18.54 rad/s.
    const t = 0.05;
    const w = Math.sqrt(500 - 12.5 * 12.5);
    const expected = 1 - Math.exp(-12.5 * t) * (Math.cos(w * t) + (12.5 / w) * Math.sin(w * t));
    expect(course[5]).toBeCloseTo(expected, 2);
  });

  it("takes longer to settle over a longer distance, and does nothing over none", () => {
    expect(springCurve(OFFSET_SPRING, 200).duration).toBeGreaterThan(springCurve(OFFSET_SPRING, 10).duration);
    expect(springCurve(OFFSET_SPRING, -10)).toEqual(springCurve(OFFSET_SPRING, 10));
    expect(springCurve(OFFSET_SPRING, 0)).toEqual({ duration: 0, easing: "linear" });
  });
});
