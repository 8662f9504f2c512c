import { FileText, ToggleLeft, ToggleRight } from "lucide-react";
import { SummaryTile } from "../../ui/SummaryTile";

/** "Total Templates" counts every template held; the other two only the visible ones. */
export function TemplateCountTiles({ total, active, inactive }: { total: number; active: number; inactive: number }) {
  return (
    <div className="mb-8 grid grid-cols-3 gap-4">
      <SummaryTile
        icon={<FileText size={20} className="shrink-0 text-text-secondary" aria-hidden="true" />}
        caption="Total Templates"
        value={total}
        valueClass="text-text-primary"
        valueTestId="count-total-templates"
      />
      <SummaryTile
        icon={<ToggleRight size={20} className="shrink-0 text-pw-yellow" aria-hidden="true" />}
        caption="Active"
        value={active}
        valueClass="text-pw-yellow"
        valueTestId="count-active"
        highlighted
      />
      <SummaryTile
        icon={<ToggleLeft size={20} className="shrink-0 text-text-muted" aria-hidden="true" />}
        caption="Inactive"
        value={inactive}
        valueClass="text-text-secondary"
        valueTestId="count-inactive"
      />
    </div>
  );
}
