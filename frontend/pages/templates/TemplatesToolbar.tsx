import { RefreshCw, Search } from "lucide-react";
import { MARKETPLACES, MARKETPLACE_LABELS, type Marketplace } from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { Input } from "../../ui/Input";
import { CodeOptions } from "../../ui/CodeOptions";

type TemplatesToolbarProps = {
  search: string;
  onSearchChange: (search: string) => void;
  marketplace: Marketplace | "";
  onMarketplaceChange: (marketplace: Marketplace | "") => void;
  loading: boolean;
  onRefresh: () => void;
};

export function TemplatesToolbar({
  search,
  onSearchChange,
  marketplace,
  onMarketplaceChange,
  loading,
  onRefresh,
}: TemplatesToolbarProps) {
  return (
    <div className="mb-6 flex flex-col gap-4 md:flex-row">
      <div className="relative flex-1">
        <Search
          size={20}
          className="pointer-events-none absolute top-1/2 left-3 z-10 -translate-y-1/2 text-text-muted"
          aria-hidden="true"
        />
        <Input
          type="text"
          placeholder="Search templates..."
          aria-label="Search templates"
          data-search-field=""
          value={search}
          onChange={(event) => onSearchChange(event.target.value)}
          className="pl-10"
        />
      </div>
      <select
        aria-label="Marketplace filter"
        value={marketplace}
        onChange={(event) => onMarketplaceChange(event.target.value as Marketplace | "")}
        className="rounded-lg border border-border bg-bg-card px-4 py-2 text-text-primary focus:border-pw-yellow focus:outline-none"
      >
        <option value="">All Marketplaces</option>
        <CodeOptions codes={MARKETPLACES} labels={MARKETPLACE_LABELS} />
      </select>
      <Button variant="secondary" onClick={onRefresh} aria-label="Refresh templates" title="Refresh">
        <RefreshCw size={20} className={cn(loading && "animate-spin")} aria-hidden="true" />
      </Button>
    </div>
  );
}
