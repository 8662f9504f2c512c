import { memo, type ComponentType } from "react";
import { CircleCheckBig, CircleX, DollarSign, Package, SquarePen, type LucideProps } from "lucide-react";
import { formatCount } from "../../ui/format";
import { SpotlightCard } from "../../ui/SpotlightCard";
import type { ListingCounts } from "./listingSearch";

const TILES: { label: string; count: keyof ListingCounts; icon: ComponentType<LucideProps>; color: string }[] = [
  { label: "Total", count: "total", icon: Package, color: "text-text-secondary" },
  { label: "Active", count: "active", icon: CircleCheckBig, color: "text-success" },
  { label: "Drafts", count: "drafts", icon: SquarePen, color: "text-text-muted" },
  { label: "Sold", count: "sold", icon: DollarSign, color: "text-pw-yellow" },
  { label: "Ended", count: "ended", icon: CircleX, color: "text-error" },
];

/** Counted over every listing held, so the search text never changes them. */
export const CountTiles = memo(function CountTiles({ counts }: { counts: ListingCounts }) {
  return (
    <div className="mb-6 grid grid-cols-2 gap-4 md:grid-cols-5">
      {TILES.map(({ label, count, icon: Icon, color }) => (
        <SpotlightCard key={label} className="rounded-lg">
          <div data-slot="count-tile" className="flex items-center gap-3 rounded-lg border border-border bg-bg-card p-4">
            <Icon className={`size-5 shrink-0 ${color}`} aria-hidden="true" />
            <div>
              <p className="text-sm text-text-muted">{label}</p>
              <p className="font-semibold text-text-primary">{formatCount(counts[count])}</p>
            </div>
          </div>
        </SpotlightCard>
      ))}
    </div>
  );
});
