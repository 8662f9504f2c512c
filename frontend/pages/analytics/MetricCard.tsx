import { ArrowDownRight, ArrowUpRight, type LucideIcon } from "lucide-react";
import { BorderBeam } from "../../ui/BorderBeam";
import { cn } from "../../ui/cn";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";

const ICON_COLORS = {
  "pw-yellow": "text-pw-yellow",
  success: "text-success",
  info: "text-info",
  warning: "text-warning",
  error: "text-error",
  "text-primary": "text-text-primary",
  "text-secondary": "text-text-secondary",
  "text-muted": "text-text-muted",
} as const;

export type MetricIconColor = keyof typeof ICON_COLORS;

export type MetricChange = { value: number; positive: boolean };

export type MetricCardProps = {
  title: string;
  value: string;
  change?: MetricChange;
  icon: LucideIcon;
  color?: MetricIconColor;
  featured?: boolean;
};

export function MetricCard({ title, value, change, icon: Icon, color = "pw-yellow", featured = false }: MetricCardProps) {
  const ChangeIcon = change?.positive ? ArrowUpRight : ArrowDownRight;
  return (
    <TiltCard containerClassName="py-2">
      <TiltCardBody className="relative w-full rounded-xl border border-border bg-bg-card p-6" data-testid="metric-card">
        {featured && <BorderBeam size={100} duration={12} />}
        <TiltCardLayer translateZ={20} className="mb-4 flex w-full items-center justify-between">
          <div className="rounded-lg bg-bg-tertiary p-3">
            <Icon className={cn("size-5", ICON_COLORS[color])} aria-hidden="true" />
          </div>
          {change && (
            <div className={cn("flex items-center gap-1 text-sm", change.positive ? "text-success" : "text-error")}>
              <ChangeIcon className="size-4" aria-hidden="true" />
              <span>{Math.abs(change.value)}%</span>
            </div>
          )}
        </TiltCardLayer>
        <TiltCardLayer translateZ={10} className="w-full">
          <p className="text-sm text-text-secondary">{title}</p>
          <p className="mt-1 text-2xl font-bold text-text-primary">{value}</p>
        </TiltCardLayer>
      </TiltCardBody>
    </TiltCard>
  );
}
