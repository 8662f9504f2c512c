import { ArrowDownRight, ArrowUpRight, type LucideIcon } from "lucide-react";
import { BorderBeam } from "../../ui/BorderBeam";
import { cn } from "../../ui/cn";
import { TEXT_COLOR_BY_TOKEN, type TextColorToken } from "../../ui/textColors";
import { TiltCard, TiltCardBody, TiltCardLayer } from "../../ui/TiltCard";

export type StatIconColor = TextColorToken;

export type StatCardProps = {
  title: string;
  /** Shown exactly as given: callers format numbers themselves. */
  value: number | string;
  icon: LucideIcon;
  /** "up" for a rise; any other text draws a fall. */
  trend?: string;
  trendValue?: string;
  color?: StatIconColor;
  featured?: boolean;
};

export function StatCard({ title, value, icon: Icon, trend, trendValue, color = "pw-yellow", featured = false }: StatCardProps) {
  const rising = trend === "up";
  const TrendIcon = rising ? ArrowUpRight : ArrowDownRight;
  return (
    <TiltCard containerClassName="py-2">
      <TiltCardBody
        className="relative w-full rounded-xl border border-border bg-bg-card p-6 transition-colors duration-150 hover:border-border-hover"
        data-testid="stat-card"
      >
        {featured && <BorderBeam size={120} duration={12} delay={0} />}
        <TiltCardLayer translateZ={20} className="flex w-full items-center justify-between">
          <div className="rounded-lg bg-bg-tertiary p-3">
            <Icon className={cn("size-6", TEXT_COLOR_BY_TOKEN[color])} aria-hidden="true" />
          </div>
          {trend !== undefined && (
            <div className={cn("flex items-center gap-1 text-sm", rising ? "text-success" : "text-error")}>
              <TrendIcon className="size-4" aria-hidden="true" />
              <span>{trendValue}</span>
            </div>
          )}
        </TiltCardLayer>
        <TiltCardLayer translateZ={30} className="mt-4 w-full">
          <p className="text-sm text-text-secondary">{title}</p>
          <p className="mt-1 text-2xl font-bold text-text-primary">{value}</p>
        </TiltCardLayer>
      </TiltCardBody>
    </TiltCard>
  );
}
