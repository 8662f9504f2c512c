import { cn } from "../../ui/cn";
import { PERIODS, type PeriodCode } from "./period";

export type PeriodSelectorProps = {
  period: PeriodCode;
  onSelect: (period: PeriodCode) => void;
};

export function PeriodSelector({ period, onSelect }: PeriodSelectorProps) {
  return (
    <div role="group" aria-label="Period" className="flex rounded-lg border border-border bg-bg-card p-1">
      {PERIODS.map(({ code, label }) => {
        const selected = code === period;
        return (
          <button
            key={code}
            type="button"
            aria-pressed={selected}
            onClick={() => onSelect(code)}
            className={cn(
              "rounded-md px-3 py-1.5 text-sm transition-colors duration-150",
              selected ? "bg-pw-yellow font-medium text-pw-black" : "text-text-secondary hover:text-text-primary",
            )}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}
