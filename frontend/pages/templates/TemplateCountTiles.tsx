import { FileText, ToggleLeft, ToggleRight } from "lucide-react";
import type { ReactNode } from "react";
import { BorderBeam } from "../../ui/BorderBeam";
import { SpotlightCard } from "../../ui/SpotlightCard";

type TileProps = { icon: ReactNode; label: string; count: number; countClass: string };

function TileContent({ icon, label, count, countClass }: TileProps) {
  return (
    <>
      {icon}
      <div>
        <p className="text-sm text-text-muted">{label}</p>
        <p className={`font-semibold ${countClass}`} data-testid={`count-${label.toLowerCase().replace(/\s+/g, "-")}`}>
          {count}
        </p>
      </div>
    </>
  );
}

/** "Total Templates" counts every template held; the other two only the visible ones. */
export function TemplateCountTiles({ total, active, inactive }: { total: number; active: number; inactive: number }) {
  return (
    <div className="mb-8 grid grid-cols-3 gap-4">
      <SpotlightCard className="rounded-lg">
        <div className="flex items-center gap-3 rounded-lg border border-border bg-bg-card p-4">
          <TileContent
            icon={<FileText size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
            label="Total Templates"
            count={total}
            countClass="text-text-primary"
          />
        </div>
      </SpotlightCard>
      <div className="relative flex items-center gap-3 overflow-hidden rounded-lg border border-pw-yellow/30 bg-bg-card p-4">
        <BorderBeam size={80} duration={10} />
        <TileContent
          icon={<ToggleRight size={20} className="shrink-0 text-pw-yellow" aria-hidden="true" />}
          label="Active"
          count={active}
          countClass="text-pw-yellow"
        />
      </div>
      <SpotlightCard className="rounded-lg">
        <div className="flex items-center gap-3 rounded-lg border border-border bg-bg-card p-4">
          <TileContent
            icon={<ToggleLeft size={20} className="shrink-0 text-text-muted" aria-hidden="true" />}
            label="Inactive"
            count={inactive}
            countClass="text-text-secondary"
          />
        </div>
      </SpotlightCard>
    </div>
  );
}
