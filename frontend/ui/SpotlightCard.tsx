import { useRef, type ComponentProps, type MouseEvent } from "react";
import { cn } from "./cn";

export type SpotlightCardProps = ComponentProps<"div"> & {
  spotlightColor?: string;
};

/** A circle of 600 px about the pointer, the colour fading out by 40 % of the radius. */
export function spotlightBackground(x: number, y: number, color: string): string {
  return `radial-gradient(600px circle at ${x}px ${y}px, ${color}, transparent 40%)`;
}

/**
 * A container lit softly under the pointer. The light's position and opacity are
 * written to the highlight layer directly, so pointer moves never re-render the content.
 */
export function SpotlightCard({
  spotlightColor = "rgba(241, 196, 15, 0.15)",
  className,
  children,
  onMouseMove,
  onMouseEnter,
  onMouseLeave,
  ...rest
}: SpotlightCardProps) {
  const lightRef = useRef<HTMLDivElement>(null);

  const move = (event: MouseEvent<HTMLDivElement>) => {
    onMouseMove?.(event);
    const light = lightRef.current;
    if (!light) return;
    const bounds = event.currentTarget.getBoundingClientRect();
    light.style.backgroundImage = spotlightBackground(event.clientX - bounds.left, event.clientY - bounds.top, spotlightColor);
  };

  const setLit = (lit: boolean) => {
    // On leaving the light fades where it was last; the position stays.
    if (lightRef.current) lightRef.current.style.opacity = lit ? "1" : "0";
  };

  return (
    <div
      className={cn("relative overflow-hidden", className)}
      onMouseMove={move}
      onMouseEnter={(event) => {
        onMouseEnter?.(event);
        setLit(true);
      }}
      onMouseLeave={(event) => {
        onMouseLeave?.(event);
        setLit(false);
      }}
      {...rest}
    >
      <div
        ref={lightRef}
        data-slot="spotlight"
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 transition-opacity duration-300"
        style={{ opacity: 0, backgroundImage: spotlightBackground(0, 0, spotlightColor) }}
      />
      {children}
    </div>
  );
}
