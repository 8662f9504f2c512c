import { memo } from "react";
import { Funnel, RefreshCw, Search } from "lucide-react";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { Input } from "../../ui/Input";
import type { ViewMode } from "./listingsScreenState";

export type ListingsToolbarProps = {
  searchText: string;
  onSearchChange: (searchText: string) => void;
  filterPanelShown: boolean;
  onToggleFilters: () => void;
  loading: boolean;
  onRefresh: () => void;
  viewMode: ViewMode;
  onViewModeChange: (viewMode: ViewMode) => void;
};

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
