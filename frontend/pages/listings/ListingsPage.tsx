import { memo } from "react";
import { Plus, RefreshCw, Tag } from "lucide-react";
import { Button } from "../../ui/Button";
import { NoticeStack } from "../../ui/Notice";
import { SampleDataNotice } from "../../ui/SampleDataNotice";
import { CountTiles } from "./CountTiles";
import { CreateListingDialog, EditListingDialog } from "./CreateListingDialog";
import { ChangePriceDialog, CrossListDialog } from "./ListingActionDialogs";
import { FilterPanel } from "./FilterPanel";
import { ListingCardGrid } from "./ListingCardGrid";
import { ListingsToolbar } from "./ListingsToolbar";
import { ListingTable } from "./ListingTable";
import { BulkActionBar } from "./BulkActionBar";
import { selectedListings } from "./selection";
import { useListingsKeyboard } from "./useListingsKeyboard";
import { useListingSelection } from "./useListingSelection";
import { useListingsScreen } from "./useListingsScreen";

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
}: {
  showingSamples: boolean;
  onNewListing: () => void;
}) {
  return (
    <header className="mb-6 flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
      <div>
        <h1 className="text-3xl/[1.2] font-bold text-text-primary">Listings</h1>
        <p className="mt-1 text-text-secondary">Manage your marketplace listings</p>
        {showingSamples && <SampleDataNotice className="mt-2" />}
      </div>
      <Button variant="primary" onClick={onNewListing}>
        <Plus className="size-5" aria-hidden="true" />
        New Listing
      </Button>
    </header>
  );
});

export function ListingsPage() {
  const screen = useListingsScreen();
  const { state, visibleListings, counts, actions, dialogs, notices } = screen;
  const selection = useListingSelection(visibleListings);
  const tableShown = !state.loading && state.viewMode === "table" && visibleListings.length > 0;
  useListingsKeyboard(visibleListings, selection, actions, screen.openCreateDialog, tableShown);

  let body;
  if (state.loading) body = <Loading />;
  else if (visibleListings.length === 0) body = <NoListings />;
  else if (state.viewMode === "cards") body = <ListingCardGrid listings={visibleListings} actions={actions} />;
  else body = <ListingTable listings={visibleListings} actions={actions} selection={selection} />;

  return (
    <div ref={screen.rootRef} className="flex flex-col p-6">
      <ListingsHeader showingSamples={state.showingSamples} onNewListing={screen.openCreateDialog} />

      <ListingsToolbar
        searchText={state.searchText}
        onSearchChange={screen.setSearchText}
        filterPanelShown={state.filterPanelShown}
        onToggleFilters={screen.toggleFilterPanel}
        loading={state.loading}
        onRefresh={screen.refresh}
        viewMode={state.viewMode}
        onViewModeChange={screen.setViewMode}
      />

      <FilterPanel
        shown={state.filterPanelShown}
        marketplace={state.marketplace}
        onMarketplaceChange={screen.setMarketplace}
        status={state.status}
        onStatusChange={screen.setStatus}
        onClear={screen.clearFilters}
      />

      <CountTiles counts={counts} />

      <BulkActionBar
        selected={selectedListings(selection.selection, visibleListings)}
        onStep={(step) => screen.applyChanges(step.updated, step.deletedIds)}
        onFinished={selection.replace}
        onClear={selection.clear}
        notify={notices.show}
      />

      {body}

      <CreateListingDialog isOpen={state.createDialogOpen} onClose={screen.closeCreateDialog} onCreated={dialogs.created} />
      <EditListingDialog listing={dialogs.editing} onClose={dialogs.closeEdit} onSaved={dialogs.saved} />
      <ChangePriceDialog
        listing={dialogs.pricing}
        onClose={dialogs.closePricing}
        onChanged={dialogs.priceChanged}
        onStale={dialogs.reload}
      />
      <CrossListDialog listing={dialogs.crossListing} onClose={dialogs.closeCrossListing} onCreated={dialogs.crossListed} />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
