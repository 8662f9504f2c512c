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
import { Input } from "../../ui/Input";
import { Label } from "../../ui/Label";
import { CodeOptions } from "../../ui/CodeOptions";
import type { PriceRange } from "./listingArrangement";

export const SELECT =
  "w-full rounded-lg border border-border bg-bg-tertiary px-3 py-2 text-text-primary focus:border-pw-yellow focus:outline-none";
const LABEL = "mb-2 block text-sm text-text-secondary";

export type FilterPanelProps = {
  shown: boolean;
  marketplace: Marketplace | "";
  onMarketplaceChange: (marketplace: Marketplace | "") => void;
  status: ListingStatus | "";
  onStatusChange: (status: ListingStatus | "") => void;
  priceRange: PriceRange;
  onPriceRangeChange: (priceRange: PriceRange) => void;
  onClear: () => void;
};

const PRICE_BOUNDS = [
  { bound: "from", label: "Price from" },
  { bound: "to", label: "Price to" },
] as const;

/**
 * The marketplace and status filters, sent to the service, and the price
 * range, which narrows the listings held as the search does. Closing the
 * panel leaves them all in force.
 */
export const FilterPanel = memo(function FilterPanel({
  shown,
  marketplace,
  onMarketplaceChange,
  status,
  onStatusChange,
  priceRange,
  onPriceRangeChange,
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
              {PRICE_BOUNDS.map(({ bound, label }) => (
                <div key={bound}>
                  <Label htmlFor={`${id}-price-${bound}`} className={LABEL}>
                    {label}
                  </Label>
                  <Input
                    id={`${id}-price-${bound}`}
                    type="number"
                    inputMode="decimal"
                    min={0}
                    step="0.01"
                    placeholder="Any"
                    value={priceRange[bound]}
                    onChange={(event) => onPriceRangeChange({ ...priceRange, [bound]: event.target.value })}
                  />
                </div>
              ))}
              <div className="flex items-end md:col-span-2 lg:col-span-4">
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
