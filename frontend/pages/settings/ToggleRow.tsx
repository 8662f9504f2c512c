import { cn } from "../../ui/cn";

type ToggleRowProps = {
  label: string;
  description: string;
  value: boolean;
  onChange: (value: boolean) => void;
};

export function ToggleRow({ label, description, value, onChange }: ToggleRowProps) {
  return (
    <div className="flex items-center justify-between gap-4 border-b border-border py-4 last:border-b-0">
      <div>
        <p className="font-medium text-text-primary">{label}</p>
        <p className="text-sm text-text-muted">{description}</p>
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={value}
        aria-label={label}
        onClick={() => onChange(!value)}
        className={cn(
          "relative h-6 w-12 shrink-0 rounded-full transition-colors",
          value ? "bg-pw-yellow" : "bg-bg-tertiary",
        )}
      >
        {/* Only the colours fade; the knob jumps to its end at once. */}
        <span
          className={cn(
            "absolute top-1 size-4 rounded-full transition-colors",
            value ? "right-1 bg-pw-black" : "left-1 bg-text-muted",
          )}
        />
      </button>
    </div>
  );
}
