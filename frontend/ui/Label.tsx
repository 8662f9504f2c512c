import type { ComponentProps, MouseEvent } from "react";
import { cn } from "./cn";

export type LabelProps = ComponentProps<"label">;

const CONTROLS = "button, input, select, textarea";

export function Label({ className, onMouseDown, ...rest }: LabelProps) {
  const handleMouseDown = (event: MouseEvent<HTMLLabelElement>) => {
    onMouseDown?.(event);
    // A press on a control inside the label belongs to that control.
    if ((event.target as Element).closest(CONTROLS)) return;
    // Double and triple clicks focus the field without selecting the caption.
    if (!event.defaultPrevented && event.detail > 1) event.preventDefault();
  };
  return (
    <label
      className={cn("text-sm font-medium leading-none text-white", className)}
      onMouseDown={handleMouseDown}
      {...rest}
    />
  );
}
