import { ArrowDownRight, ArrowUpRight, type LucideIcon } from "lucide-react";
import { BorderBeam } from "../../ui/BorderBeam";
import { cn } from "../../ui/cn";
import { TEXT_COLOR_BY_TOKEN, type TextColorToken } from "../../ui/textColors";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";

export type MetricIconColor = TextColorToken;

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
            <Icon className={cn("size-5", TEXT_COLOR_BY_TOKEN[color])} aria-hidden="true" />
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
