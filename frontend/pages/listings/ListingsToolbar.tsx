import { memo } from "react";
import { Funnel, RefreshCw, Search } from "lucide-react";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { Input } from "../../ui/Input";
import type { ViewMode } from "./listingsScreenState";
import { SORT_KEYS, type ListingSort, type SortDirection, type SortKey } from "./listingArrangement";

export type ListingsToolbarProps = {
  searchText: string;
  onSearchChange: (searchText: string) => void;
  filterPanelShown: boolean;
  onToggleFilters: () => void;
  loading: boolean;
  onRefresh: () => void;
  viewMode: ViewMode;
  onViewModeChange: (viewMode: ViewMode) => void;
  sort: ListingSort;
  onSortChange: (sort: ListingSort) => void;
};

/** Each order's words in the sort control, both ways round. */
const SORT_LABELS: Readonly<Record<SortKey, Record<SortDirection, string>>> = {
  price: { ascending: "Price: Low to High", descending: "Price: High to Low" },
  created: { ascending: "Created: Oldest First", descending: "Created: Newest First" },
  updated: { ascending: "Updated: Oldest First", descending: "Updated: Newest First" },
  views: { ascending: "Views: Fewest First", descending: "Views: Most First" },
  title: { ascending: "Title: A to Z", descending: "Title: Z to A" },
};
const SORT_OPTIONS = SORT_KEYS.flatMap((key) =>
  (["ascending", "descending"] as const).map((direction) => ({ value: `${key}:${direction}`, label: SORT_LABELS[key][direction] })),
);
const SORT_SELECT =
  "h-10.5 rounded-lg border border-border bg-bg-card px-3 text-sm text-text-primary focus:border-pw-yellow focus:outline-none";

function sortValue(sort: ListingSort): string {
  return sort === null ? "" : `${sort.key}:${sort.direction}`;
}

function readSortValue(value: string): ListingSort {
  const [key, direction] = value.split(":") as [SortKey, SortDirection];
  return value === "" ? null : { key, direction };
}

const VIEW_MODES: { mode: ViewMode; label: string }[] = [
  { mode: "cards", label: "Cards" },
  { mode: "table", label: "Table" },
];

type ToolbarActionsProps = Omit<ListingsToolbarProps, "searchText" | "onSearchChange">;

// Apart from the search field, so that a keystroke leaves the buttons alone.
const ToolbarActions = memo(function ToolbarActions({
  filterPanelShown,
  onToggleFilters,
  loading,
  onRefresh,
  viewMode,
  onViewModeChange,
  sort,
  onSortChange,
}: ToolbarActionsProps) {
  return (
    <>
      <Button variant={filterPanelShown ? "primary" : "secondary"} aria-expanded={filterPanelShown} onClick={onToggleFilters}>
        <Funnel className="size-5" aria-hidden="true" />
        Filters
      </Button>
      <Button variant="secondary" onClick={onRefresh}>
        <RefreshCw className={cn("size-5", loading && "animate-spin")} aria-hidden="true" />
        Refresh
      </Button>
      <div role="group" aria-label="View" className="flex rounded-lg border border-border bg-bg-card p-1">
        {VIEW_MODES.map(({ mode, label }) => (
          <button
            key={mode}
            type="button"
            aria-pressed={viewMode === mode}
            className={cn(
              "rounded-md px-3 py-1.5 text-sm transition-colors",
              viewMode === mode ? "bg-pw-yellow font-medium text-pw-black" : "text-text-secondary hover:text-text-primary",
            )}
            onClick={() => onViewModeChange(mode)}
          >
            {label}
          </button>
        ))}
      </div>
      {/* Last, so that Tab meets the controls it met before in the same order. */}
      <select
        aria-label="Sort by"
        className={SORT_SELECT}
        value={sortValue(sort)}
        onChange={(event) => onSortChange(readSortValue(event.target.value))}
      >
        <option value="">Sort: Default Order</option>
        {SORT_OPTIONS.map(({ value, label }) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
    </>
  );
});

export function ListingsToolbar({ searchText, onSearchChange, ...actions }: ListingsToolbarProps) {
  return (
    <div className="mb-6 flex flex-col gap-4 md:flex-row md:items-center">
      <div className="relative flex-1">
        <Input
          type="text"
          aria-label="Search listings"
          data-search-field=""
          placeholder="Search listings..."
          value={searchText}
          onChange={(event) => onSearchChange(event.target.value)}
          className="pl-10"
        />
        {/* The field sits 2 px inside its glow frame; the icon stands 12 px inside the field. */}
        <Search
          className="pointer-events-none absolute left-3.5 top-1/2 size-5 -translate-y-1/2 text-text-muted"
          aria-hidden="true"
        />
      </div>
      <ToolbarActions {...actions} />
    </div>
  );
}
