import { motion } from "motion/react";
import type { RevenuePoint } from "../../api/records";
import { formatPrice } from "../../ui/format";
import { largestOf, shareOfLargest } from "./figures";

const EASE_OUT = [0, 0, 0.58, 1] as const;
const BAR_STAGGER_SECONDS = 0.05;

export type RevenueBarsProps = { data: RevenuePoint[] };

/** Daily revenue as bars that rise one after another, the largest day at full height. */
export function RevenueBars({ data }: RevenueBarsProps) {
  const largest = largestOf(data.map((point) => point.revenue));
  return (
    <div className="flex h-48 items-end gap-2" data-testid="revenue-bars">
      {data.map((point, index) => (
        <div key={`${index}-${point.date}`} className="flex h-full min-w-0 flex-1 items-end">
          <motion.div
            className="group/bar relative w-full cursor-pointer rounded-t-lg bg-pw-yellow/20 transition-colors duration-150 hover:bg-pw-yellow/30"
            data-testid="revenue-bar"
            initial={{ height: 0 }}
            animate={{ height: `${shareOfLargest(point.revenue, largest)}%` }}
            transition={{ duration: 0.5, ease: EASE_OUT, delay: index * BAR_STAGGER_SECONDS }}
          >
            {/* The solid part stops short of the top, leaving a pale cap on every bar. */}
            <div className="absolute bottom-0 h-4/5 w-full rounded-t-lg bg-pw-yellow" />
            <div
              role="tooltip"
              className="pointer-events-none absolute -top-8 left-1/2 z-10 -translate-x-1/2 whitespace-nowrap rounded-lg border border-border bg-bg-card px-2 py-1 text-xs opacity-0 transition-opacity duration-150 group-hover/bar:opacity-100"
            >
              {formatPrice(point.revenue)}
            </div>
          </motion.div>
        </div>
      ))}
    </div>
  );
}
