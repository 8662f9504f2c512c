import { memo, useId } from "react";
import { AnimatePresence, motion } from "motion/react";
import {
  LISTING_STATUSES,
  MARKETPLACE_LABELS,
  MARKETPLACES,
  STATUS_LABELS,
  type ListingStatus,
  type Marketplace,
} from "../../api/records";
import { Button } from "../../ui/Button";
import { Label } from "../../ui/Label";
import { CodeOptions } from "../../ui/CodeOptions";

export const SELECT =
  "w-full rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none";
const LABEL = "mb-2 block text-sm text-text-secondary";

export type FilterPanelProps = {
  shown: boolean;
  marketplace: Marketplace | "";
  onMarketplaceChange: (marketplace: Marketplace | "") => void;
  status: ListingStatus | "";
  onStatusChange: (status: ListingStatus | "") => void;
  onClear: () => void;
};

/** The marketplace and status filters, sent to the service. Closing the panel leaves them in force. */
export const FilterPanel = memo(function FilterPanel({
  shown,
  marketplace,
  onMarketplaceChange,
  status,
  onStatusChange,
  onClear,
}: FilterPanelProps) {
  const id = useId();
  return (
    <AnimatePresence initial={false}>
      {shown && (
        <motion.div
          key="filter-panel"
          className="overflow-hidden"
          initial={{ height: 0, opacity: 0 }}
          animate={{ height: "auto", opacity: 1 }}
          exit={{ height: 0, opacity: 0 }}
        >
          {/* The space below sits inside the growing box so that it grows with it. */}
          <div className="pb-6">
            <div className="grid grid-cols-1 gap-4 rounded-lg border border-border bg-bg-card p-4 md:grid-cols-2 lg:grid-cols-4">
              <div>
                <Label htmlFor={`${id}-marketplace`} className={LABEL}>
                  Marketplace
                </Label>
                <select
                  id={`${id}-marketplace`}
                  className={SELECT}
                  value={marketplace}
                  onChange={(event) => onMarketplaceChange(event.target.value as Marketplace | "")}
                >
                  <option value="">All Marketplaces</option>
                  <CodeOptions codes={MARKETPLACES} labels={MARKETPLACE_LABELS} />
                </select>
              </div>
              <div>
                <Label htmlFor={`${id}-status`} className={LABEL}>
                  Status
                </Label>
                <select
                  id={`${id}-status`}
                  className={SELECT}
                  value={status}
                  onChange={(event) => onStatusChange(event.target.value as ListingStatus | "")}
                >
                  <option value="">All Statuses</option>
                  <CodeOptions codes={LISTING_STATUSES} labels={STATUS_LABELS} />
                </select>
              </div>
              <div className="flex items-end md:col-span-2">
                <Button variant="ghost" onClick={onClear}>
                  Clear Filters
                </Button>
              </div>
            </div>
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
});
