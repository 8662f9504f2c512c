import { CircleAlert } from "lucide-react";
import { cn } from "./cn";

/** Shown in a screen's header while it holds its built-in sample data because a load failed. */
export function SampleDataNotice({ className }: { className?: string }) {
  return (
    <p
      role="status"
      className={cn(
        "inline-flex items-center gap-2 rounded-lg border border-warning/30 bg-warning/10 px-3 py-1.5 text-xs font-medium text-warning",
        className,
      )}
    >
      <CircleAlert className="size-4 shrink-0" aria-hidden="true" />
      Service unavailable: showing sample data
    </p>
  );
}
