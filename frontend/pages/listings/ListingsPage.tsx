import { memo, useMemo, useRef, useState } from "react";
import { Download, Plus, RefreshCw, Tag, Upload } from "lucide-react";
import { Button } from "../../ui/Button";
import { NoticeStack } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { CountTiles } from "./CountTiles";
import { CreateListingDialog, EditListingDialog } from "../../listing/CreateListingDialog";
import { ChangePriceDialog, CrossListDialog } from "../../listing/ListingActionDialogs";
import { EbayCategoryDialog } from "../../listing/EbayCategoryDialog";
import { FilterPanel } from "./FilterPanel";
import { ListingCardGrid } from "./ListingCardGrid";
import { ListingsToolbar } from "./ListingsToolbar";
import { ListingTable } from "./ListingTable";
import { BulkActionBar } from "./BulkActionBar";
import { soldItems } from "../../listing/listingLifecycle";
import { selectedListings } from "./selection";
import { useListingsKeyboard } from "./useListingsKeyboard";
import { useListingSelection } from "./useListingSelection";
import { useListingsScreen } from "./useListingsScreen";
import { downloadCsv } from "../../ui/downloadCsv";
import { ImportListingsDialog } from "./csv/ImportListingsDialog";
import { exportFileName, listingsToCsv } from "./csv/listingCsv";

function Loading() {
  return (
    <div className="flex justify-center py-12" role="status" aria-label="Loading listings">
      <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
    </div>
  );
}

function NoListings() {
  return (
    <div className="flex flex-col items-center py-12 text-center">
      <Tag className="size-12 text-text-muted" aria-hidden="true" />
      <p className="mt-4 text-text-secondary">No listings found</p>
      <p className="mt-1 text-sm text-text-muted">Try adjusting your search or filters</p>
    </div>
  );
}

// The header never changes with the search text, so a keystroke skips it.
const ListingsHeader = memo(function ListingsHeader({
  showingSamples,
  onNewListing,
  onImport,
  onExport,
}: {
  showingSamples: boolean;
  onNewListing: () => void;
  onImport: () => void;
  /** Absent where the page cannot save a file (the shell, until it asks where to save). */
  onExport?: () => void;
}) {
  return (
    <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
      <div>
        <h1 className="text-3xl/[1.2] font-bold text-text-primary">Listings</h1>
        <p className="mt-1 text-text-secondary">Manage your marketplace listings</p>
        {showingSamples && <SampleDataNotice className="mt-2" />}
      </div>
      <div className="flex flex-wrap gap-3">
        {onExport && (
          <Button variant="secondary" onClick={onExport}>
            <Download className="size-5" aria-hidden="true" />
            Export CSV
          </Button>
        )}
        <Button variant="secondary" onClick={onImport}>
          <Upload className="size-5" aria-hidden="true" />
          Import CSV
        </Button>
        <Button variant="primary" onClick={onNewListing}>
          <Plus className="size-5" aria-hidden="true" />
          New Listing
        </Button>
      </div>
    </header>
  );
});

function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

export function ListingsPage() {
  const screen = useListingsScreen();
  const { state, visibleListings, counts, actions, dialogs, notices } = screen;
  const selection = useListingSelection(visibleListings);
  const tableShown = !state.loading && state.viewMode === "table" && visibleListings.length > 0;
  useListingsKeyboard(visibleListings, selection, actions, screen.openCreateDialog, tableShown);
  const [importOpen, setImportOpen] = useState(false);
  const latestView = useLatest({ visibleListings, selection: selection.selection });
  const [exportListings] = useState(() => () => {
    // The view as the seller sees it: the ticked listings when there are any, else every visible one.
    const { visibleListings, selection } = latestView.current;
    const chosen = selectedListings(selection, visibleListings);
    downloadCsv(listingsToCsv(chosen.length > 0 ? chosen : visibleListings), exportFileName(new Date()));
  });
  const [openImport] = useState(() => () => setImportOpen(true));
  // Judged over every listing the screen holds, not only the visible ones: a
  // search that hides the sold listing must not offer its item again.
  const sold = useMemo(() => soldItems(state.listings), [state.listings]);
  const bulkBarSpace = useRef<HTMLDivElement>(null);

  let body;
  if (state.loading) body = <Loading />;
  else if (visibleListings.length === 0) body = <NoListings />;
  else if (state.viewMode === "cards") body = <ListingCardGrid listings={visibleListings} actions={actions} selection={selection} sold={sold} />;
  else {
    body = (
      <ListingTable
        listings={visibleListings}
        actions={actions}
        selection={selection}
        sold={sold}
        sort={state.sort}
        onSortChange={screen.setSort}
      />
    );
  }

  return (
    <div ref={screen.rootRef} className="flex flex-col p-6">
      <ListingsHeader
        showingSamples={state.showingSamples}
        onNewListing={screen.openCreateDialog}
        onImport={openImport}
        onExport={exportListings}
      />

      <ListingsToolbar
        searchText={state.searchText}
        onSearchChange={screen.setSearchText}
        filterPanelShown={state.filterPanelShown}
        onToggleFilters={screen.toggleFilterPanel}
        loading={state.loading}
        onRefresh={screen.refresh}
        viewMode={state.viewMode}
        onViewModeChange={screen.setViewMode}
        sort={state.sort}
        onSortChange={screen.setSort}
      />

      <FilterPanel
        shown={state.filterPanelShown}
        marketplace={state.marketplace}
        onMarketplaceChange={screen.setMarketplace}
        status={state.status}
        onStatusChange={screen.setStatus}
        priceRange={state.priceRange}
        onPriceRangeChange={screen.setPriceRange}
        onClear={screen.clearFilters}
      />

      <CountTiles counts={counts} />

      <BulkActionBar
        selected={selectedListings(selection.selection, visibleListings)}
        onStep={(step) => screen.applyChanges(step.updated, step.deletedIds)}
        onFinished={selection.replace}
        onClear={selection.clear}
        visibleCount={visibleListings.length}
        onSelectAll={selection.allSelected ? undefined : selection.toggleAll}
        notify={notices.show}
        sold={sold}
        endSpaceRef={bulkBarSpace}
      />

      {body}
      <div ref={bulkBarSpace} aria-hidden="true" className="shrink-0" />

      <CreateListingDialog isOpen={state.createDialogOpen} onClose={screen.closeCreateDialog} onCreated={dialogs.created} />
      <EditListingDialog listing={dialogs.editing} onClose={dialogs.closeEdit} onSaved={dialogs.saved} />
      <ChangePriceDialog
        listing={dialogs.pricing}
        onClose={dialogs.closePricing}
        onChanged={dialogs.priceChanged}
        onStale={dialogs.reload}
      />
      <CrossListDialog listing={dialogs.crossListing} onClose={dialogs.closeCrossListing} onCreated={dialogs.crossListed} />
      <EbayCategoryDialog {...dialogs.category} />
      <ImportListingsDialog
        isOpen={importOpen}
        onClose={() => setImportOpen(false)}
        listings={state.listings}
        onImported={(answer) => {
          setImportOpen(false);
          dialogs.imported(answer);
        }}
      />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
