import type { ReactNode } from "react";
import { RefreshCw } from "lucide-react";
import { cn } from "../../ui/cn";
import { SpotlightCard } from "../../ui/SpotlightCard";

const CARD = "h-full rounded-xl border border-border bg-bg-card p-5";

export type DetailsPanelProps = { title: string; children: ReactNode; className?: string };

/** One titled card of the details screen; its title names the region. */
export function DetailsPanel({ title, children, className }: DetailsPanelProps) {
  return (
    <SpotlightCard className={cn("rounded-xl", className)}>
      <section className={CARD} aria-label={title}>
        <h2 className="mb-4 text-lg font-semibold text-text-primary">{title}</h2>
        {children}
      </section>
    </SpotlightCard>
  );
}

export type LoadingSpinnerProps = { label: string };

export function LoadingSpinner({ label }: LoadingSpinnerProps) {
  return (
    <div className="flex justify-center py-12" role="status" aria-label={label}>
      <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
    </div>
  );
}
