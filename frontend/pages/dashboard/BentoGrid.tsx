import type { ReactNode } from "react";
import { cn } from "../../ui/cn";

export type BentoGridProps = {
  className?: string;
  children?: ReactNode;
};

/**
 * Three columns of fixed-height rows when wide. A row grows past 288 px when a
 * cell's content needs it (many marketplaces, the two performance boxes)
 * rather than letting the content spill over the next row.
 */
export function BentoGrid({ className, children }: BentoGridProps) {
  return (
    <div className={cn("mx-auto grid max-w-7xl grid-cols-1 gap-4 md:auto-rows-[minmax(18rem,auto)] md:grid-cols-3", className)}>
      {children}
    </div>
  );
}

export type BentoCellProps = {
  className?: string;
  title?: ReactNode;
  description?: ReactNode;
  header?: ReactNode;
  icon?: ReactNode;
};

export function BentoCell({ className, title, description, header, icon }: BentoCellProps) {
  return (
    <div
      className={cn(
        "group/bento row-span-1 flex flex-col justify-between gap-4 rounded-xl border border-border bg-bg-card p-4",
        "ring-1 ring-border/50 transition duration-200 ease-[cubic-bezier(0.4,0,0.2,1)] hover:shadow-xl hover:ring-0",
        className,
      )}
    >
      {header}
      <div className="transition duration-200 ease-[cubic-bezier(0.4,0,0.2,1)] group-hover/bento:translate-x-2">
        {icon}
        <div className="my-2 font-bold text-text-primary">{title}</div>
        <div className="text-xs text-text-secondary">{description}</div>
      </div>
    </div>
  );
}
