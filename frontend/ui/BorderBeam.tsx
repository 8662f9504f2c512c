import { useLayoutEffect, useRef, type CSSProperties } from "react";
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

/**
 * The beam's track: the box's outline from its top-left corner, clockwise, every
 * corner rounded to `radius`. When two corners would overlap, all four radii
 * shrink by one shared factor, the way rounded-corner radii do, so a small box
 * gets half-circle ends instead of a broken path.
 */
export function beamPath(width: number, height: number, radius: number): string {
  const w = Math.max(0, width);
  const h = Math.max(0, height);
  const wanted = Math.max(0, radius);
  const scale = wanted > 0 ? Math.min(1, w / (2 * wanted), h / (2 * wanted)) : 1;
  const r = wanted * scale;
  const n = (value: number) => Number(value.toFixed(3));
  return [
    `M ${n(r)} 0`,
    `H ${n(w - r)}`,
    `A ${n(r)} ${n(r)} 0 0 1 ${n(w)} ${n(r)}`,
    `V ${n(h - r)}`,
    `A ${n(r)} ${n(r)} 0 0 1 ${n(w - r)} ${n(h)}`,
    `H ${n(r)}`,
    `A ${n(r)} ${n(r)} 0 0 1 0 ${n(h - r)}`,
    `V ${n(r)}`,
    `A ${n(r)} ${n(r)} 0 0 1 ${n(r)} 0`,
    "Z",
  ].join(" ");
}

/**
 * A short light that runs endlessly around the edge of its host. Only a band
 * `borderWidth` wide along the inside of the host's edge shows it: the overlay
 * has a transparent border and its mask removes everything inside that border.
 */
export function BorderBeam({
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

  // The path follows the overlay's border box. Its size comes from the resize
  // observer alone (its first report gives the initial size): reading offsetWidth
  // on mount would force a layout of the whole page for every beam. Observing
  // from a layout effect still gets that first report before the first paint.
  useLayoutEffect(() => {
    const overlay = overlayRef.current;
    const beam = beamRef.current;
    if (!overlay || !beam || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (!entry) return;
      const box = entry.borderBoxSize?.[0];
      const width = box ? box.inlineSize : entry.contentRect.width + 2 * borderWidth;
      const height = box ? box.blockSize : entry.contentRect.height + 2 * borderWidth;
      beam.style.offsetPath = `path("${beamPath(width, height, size)}")`;
    });
    observer.observe(overlay, { box: "border-box" });
    return () => observer.disconnect();
  }, [size, borderWidth]);

  const overlayStyle: CSSProperties = {
    borderWidth: `${borderWidth}px`,
    borderStyle: "solid",
    borderColor: "transparent",
    mask: "linear-gradient(#000 0 0) padding-box, linear-gradient(#000 0 0) border-box",
    maskComposite: "exclude",
    WebkitMask: "linear-gradient(#000 0 0) padding-box, linear-gradient(#000 0 0) border-box",
    WebkitMaskComposite: "xor",
  };

  const beamStyle: CSSProperties = {
    width: `${size}px`,
    height: `${size}px`,
    background: `linear-gradient(to left, ${colorFrom}, ${colorTo}, transparent)`,
    offsetAnchor: `${anchor}% 50%`,
    offsetRotate: "auto",
    animationDuration: `${duration}s`,
    // A negative delay starts the lap part-way, as if it had been running.
    animationDelay: `${-delay}s`,
  };

  return (
    <div
      ref={overlayRef}
      aria-hidden="true"
      data-slot="border-beam"
      className={cn("pointer-events-none absolute inset-0 rounded-[inherit]", className)}
      style={overlayStyle}
    >
      {/* Spans the overlay's border box, so the path's origin is the host's top-left corner. */}
      <div className="absolute" style={{ inset: `${-borderWidth}px` }}>
        <div ref={beamRef} className="absolute left-0 top-0 animate-border-beam" style={beamStyle} />
      </div>
    </div>
  );
}
