import { useEffect, useRef, type ComponentProps, type MouseEvent } from "react";
import { cn } from "./cn";

export type InputProps = ComponentProps<"input">;

const GLOW_RADIUS = 100;

/** The frame's fill: pw-yellow at the pointer fading to nothing at 80 % of the radius. */
export function glowBackground(x: number, y: number, radius: number): string {
  return `radial-gradient(${radius}px circle at ${x}px ${y}px, var(--color-pw-yellow), transparent 80%)`;
}

/**
 * A one-line field in a frame that glows around the pointer. The glow is written
 * straight to the frame's style, at most once per display frame, so moving the
 * pointer never re-renders the field.
 */
export function Input({ type = "text", className, ...rest }: InputProps) {
  const frameRef = useRef<HTMLDivElement>(null);
  const pointer = useRef({ x: 0, y: 0 });
  const pending = useRef<number | null>(null);

  useEffect(
    () => () => {
      if (pending.current !== null) cancelAnimationFrame(pending.current);
    },
    [],
  );

  const paint = (radius: number) => {
    const frame = frameRef.current;
    if (frame) frame.style.backgroundImage = glowBackground(pointer.current.x, pointer.current.y, radius);
  };

  const track = (event: MouseEvent<HTMLDivElement>) => {
    const bounds = event.currentTarget.getBoundingClientRect();
    pointer.current = { x: event.clientX - bounds.left, y: event.clientY - bounds.top };
    if (pending.current !== null) return;
    pending.current = requestAnimationFrame(() => {
      pending.current = null;
      paint(GLOW_RADIUS);
    });
  };

  const leave = () => {
    if (pending.current !== null) {
      cancelAnimationFrame(pending.current);
      pending.current = null;
    }
    // The glow goes at once, without a transition.
    paint(0);
  };

  return (
    <div
      ref={frameRef}
      data-slot="input-frame"
      className="group/input rounded-lg p-[2px]"
      style={{ backgroundImage: glowBackground(0, 0, 0) }}
      onMouseEnter={track}
      onMouseMove={track}
      onMouseLeave={leave}
    >
      <input
        type={type}
        className={cn(
          "flex h-10 w-full rounded-md border-none bg-dark-primary px-3 py-2 text-sm text-white",
          "ring-1 ring-border/50 placeholder:text-zinc-500 transition duration-[400ms]",
          "group-hover/input:not-focus:ring-0 focus:outline-none focus:ring-2 focus:ring-pw-yellow",
          "disabled:cursor-not-allowed disabled:opacity-50",
          className,
        )}
        {...rest}
      />
    </div>
  );
}
