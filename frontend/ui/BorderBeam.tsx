import { memo, useLayoutEffect, useRef, type CSSProperties } from "react";
import { cn } from "./cn";

export type BorderBeamProps = {
  /** Side of the beam's square and corner radius of its path, in px. */
  size?: number;
  /** Seconds per lap. */
  duration?: number;
  /** Where the square sits on the path, in percent of its length from its back edge. */
  anchor?: number;
  borderWidth?: number;
  colorFrom?: string;
  colorTo?: string;
  /** Seconds of running the beam already has behind it at first display. */
  delay?: number;
  className?: string;
};

/** A point of the beam's lap: where it is and which way it points, at a share of the lap. */
export type BeamKeyframe = { offset: number; transform: string };

/** The document's clock, in ms. */
function now(): number {
  const time = document.timeline?.currentTime;
  return typeof time === "number" ? time : performance.now();
}

/** The longest stretch of a corner drawn as one straight step, in px. */
const CORNER_STEP = 6;
const MAX_CORNER_STEPS = 32;

/** The corner radius of the track: `radius`, scaled down with both corners of a side when the box is too small. */
export function trackRadius(width: number, height: number, radius: number): number {
  const wanted = Math.max(0, radius);
  if (wanted === 0) return 0;
  return wanted * Math.min(1, Math.max(0, width) / (2 * wanted), Math.max(0, height) / (2 * wanted));
}

/**
 * The beam's lap as transform keyframes: the box's outline from its top-left
 * corner, clockwise, every corner rounded to `radius` (scaled down as rounded
 * corners are). Each keyframe places the beam's anchor on the outline and
 * turns it along the direction of travel; offsets follow the distance run, so
 * the beam keeps one speed. Corners are walked in short straight steps, close
 * enough to the arc that the difference is below a tenth of a pixel.
 *
 * A transform animation runs on the compositor: the beams keep running without
 * restyling or repainting the page on every frame.
 */
export function beamKeyframes(width: number, height: number, radius: number): BeamKeyframe[] {
  const w = Math.max(0, width);
  const h = Math.max(0, height);
  const r = trackRadius(w, h, radius);
  const points: { distance: number; x: number; y: number; angle: number }[] = [];
  let distance = 0;
  let x = r;
  let y = 0;
  points.push({ distance, x, y, angle: 0 });

  const straight = (toX: number, toY: number, angle: number) => {
    const length = Math.hypot(toX - x, toY - y);
    if (length === 0) return;
    distance += length;
    x = toX;
    y = toY;
    points.push({ distance, x, y, angle });
  };
  // A quarter turn about (cx, cy), starting with the direction `from` (degrees, 0 = rightwards).
  const corner = (cx: number, cy: number, from: number) => {
    const steps = r === 0 ? 1 : Math.min(MAX_CORNER_STEPS, Math.max(1, Math.ceil((r * Math.PI) / 2 / CORNER_STEP)));
    for (let step = 1; step <= steps; step++) {
      const angle = from + (90 * step) / steps;
      const radians = (angle * Math.PI) / 180;
      distance += (r * Math.PI) / 2 / steps;
      x = cx + r * Math.sin(radians);
      y = cy - r * Math.cos(radians);
      points.push({ distance, x, y, angle });
    }
  };

  straight(w - r, 0, 0);
  corner(w - r, r, 0);
  straight(w, h - r, 90);
  corner(w - r, h - r, 90);
  straight(r, h, 180);
  corner(r, h - r, 180);
  straight(0, r, 270);
  corner(r, r, 270);

  if (distance === 0) return [];
  const n = (value: number) => Number(value.toFixed(3));
  return points.map((point, index) => ({
    offset: index === points.length - 1 ? 1 : Number((point.distance / distance).toFixed(6)),
    transform: `translate(${n(point.x)}px, ${n(point.y)}px) rotate(${n(point.angle)}deg)`,
  }));
}

/**
 * A short light that runs endlessly around the edge of its host. Only a band
 * `borderWidth` wide along the inside of the host's edge shows it: the overlay
 * has a transparent border and its mask removes everything inside that border.
 * A card refilled with another listing often keeps its beam's looks; the beam
 * then skips the update.
 */
export const BorderBeam = memo(function BorderBeam({
  size = 200,
  duration = 15,
  anchor = 90,
  borderWidth = 1.5,
  colorFrom = "#F1C40F",
  colorTo = "#4396FD",
  delay = 0,
  className,
}: BorderBeamProps) {
  const overlayRef = useRef<HTMLDivElement>(null);
  const beamRef = useRef<HTMLDivElement>(null);

  // The lap follows the overlay's border box. Its size comes from the resize
  // observer alone (its first report gives the initial size): reading offsetWidth
  // on mount would force a layout of the whole page for every beam. Observing
  // from a layout effect still gets that first report before the first paint.
  useLayoutEffect(() => {
    const overlay = overlayRef.current;
    const beam = beamRef.current;
    if (!overlay || !beam || typeof ResizeObserver === "undefined" || typeof beam.animate !== "function") return;
    let lap: Animation | null = null;
    let startedAt = 0;
    let traced = { width: 0, height: 0 };
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (!entry) return;
      const box = entry.borderBoxSize?.[0];
      const width = box ? box.inlineSize : entry.contentRect.width + 2 * borderWidth;
      const height = box ? box.blockSize : entry.contentRect.height + 2 * borderWidth;
      // A hidden beam measures 0 x 0. Its lap is paused meanwhile: a running
      // animation keeps restyling its element every frame, shown or not.
      if (width === 0 || height === 0) {
        lap?.pause();
        return;
      }
      if (lap?.playState === "paused") {
        // Back where it would be had it kept running.
        lap.currentTime = now() - startedAt;
        lap.play();
      }
      // Shown again at the size it had, the track is still right (replacing
      // the keyframes sets the animation up again, which is not free).
      if (width === traced.width && height === traced.height) return;
      traced = { width, height };
      const keyframes = beamKeyframes(width, height, size);
      // A new size only redraws the track: the beam goes on from where it is.
      const effect = lap?.effect as KeyframeEffect | null | undefined;
      if (effect) effect.setKeyframes(keyframes);
      else {
        startedAt = now();
        lap = beam.animate(keyframes, {
          duration: duration * 1000,
          // A negative delay starts the lap part-way, as if it had been running.
          delay: -delay * 1000,
          iterations: Infinity,
          easing: "linear",
        });
      }
    });
    observer.observe(overlay, { box: "border-box" });
    return () => {
      observer.disconnect();
      lap?.cancel();
    };
  }, [size, borderWidth, duration, delay]);

  const overlayStyle: CSSProperties = {
    borderWidth: `${borderWidth}px`,
    borderStyle: "solid",
    borderColor: "transparent",
    mask: "linear-gradient(#000 0 0) padding-box, linear-gradient(#000 0 0) border-box",
    maskComposite: "exclude",
    WebkitMask: "linear-gradient(#000 0 0) padding-box, linear-gradient(#000 0 0) border-box",
    WebkitMaskComposite: "xor",
  };

  // The anchor point (anchor % from the back edge, half-way up) sits at the
  // track's origin and the square turns about it.
  const beamStyle: CSSProperties = {
    width: `${size}px`,
    height: `${size}px`,
    left: `${(-anchor * size) / 100}px`,
    top: `${-size / 2}px`,
    transformOrigin: `${anchor}% 50%`,
    // Its own layer from the start, so that the compositor can run the lap:
    // otherwise the browser may find nothing to animate there and fall back
    // to restyling the beam on the page's main thread every frame.
    willChange: "transform",
    background: `linear-gradient(to left, ${colorFrom}, ${colorTo}, transparent)`,
  };

  return (
    <div
      ref={overlayRef}
      aria-hidden="true"
      data-slot="border-beam"
      className={cn("pointer-events-none absolute inset-0 rounded-[inherit]", className)}
      style={overlayStyle}
    >
      {/* Spans the overlay's border box, so the track's origin is the host's top-left corner. */}
      <div className="absolute" style={{ inset: `${-borderWidth}px` }}>
        <div ref={beamRef} data-slot="border-beam-light" className="absolute" style={beamStyle} />
      </div>
    </div>
  );
});
