import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useLocation, useNavigate, useParams } from "react-router";
import { ArrowLeft, RefreshCw } from "lucide-react";
import type { Listing } from "../../api/records";
import { EditListingDialog } from "../../listing/CreateListingDialog";
import { ChangePriceDialog, CrossListDialog } from "../../listing/ListingActionDialogs";
import { EbayCategoryDialog, useEbayCategoryChooser } from "../../listing/EbayCategoryDialog";
import { crossListNoticeText, itemHasSold, soldItems } from "../../listing/listingLifecycle";
import { useListingOperations } from "../../listing/useListingOperations";
import { BACK_SCREEN_ATTRIBUTE } from "../../shortcuts/KeyboardShortcuts";
import { listenForCommands } from "../../shortcuts/shortcuts";
import { Button } from "../../ui/Button";
import { formatPrice } from "../../ui/format";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { findScrollParent } from "../../ui/scrollParent";
import { DetailsPanel, LoadingSpinner } from "./DetailsPanel";
import { EditSaleDialog } from "./EditSaleDialog";
import { ListingActions } from "./ListingActions";
import { ListingFacts } from "./ListingFacts";
import { ListingHeader } from "./ListingHeader";
import { ListingHistory } from "./ListingHistory";
import { ListingPhotos } from "./ListingPhotos";
import { ListingUnavailable } from "./ListingUnavailable";
import { OtherMarketplaces } from "./OtherMarketplaces";
import { SalePanel } from "./SalePanel";
import { useListingDetails } from "./useListingDetails";

/** How often a listing whose marketplace step is under way is asked for again. */
export const SYNC_PENDING_REFRESH_MS = 5_000;

/** One listing with everything a seller cares about, at /listings/:id. */
export function ListingDetailsPage() {
  const { id } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const rootRef = useRef<HTMLDivElement>(null);
  const notices = useNotices();
  const details = useListingDetails(id);
  const { load, store } = details;
  const category = useEbayCategoryChooser();
  const operations = useListingOperations(store, notices.show, { chooseCategory: category.choose });
  const shownId = load.state === "loaded" ? load.listing.id : "";
  const [retrying, setRetrying] = useState(false);
  const retrySync = async (listing: Listing) => {
    setRetrying(true);
    try {
      await operations.retrySync(listing);
    } finally {
      setRetrying(false);
    }
  };

  // While the marketplace has not caught up, the listing is asked for again
  // now and then, so "Sending to eBay" turns into its outcome on its own.
  const pending = load.state === "loaded" && load.listing.syncState === "PENDING";
  useEffect(() => {
    if (!pending || !shownId) return;
    const timer = setInterval(() => void operations.reload(shownId), SYNC_PENDING_REFRESH_MS);
    return () => clearInterval(timer);
  }, [pending, shownId, operations]);

  const [editing, setEditing] = useState<Listing | null>(null);
  const [pricing, setPricing] = useState<Listing | null>(null);
  const [crossListing, setCrossListing] = useState<Listing | null>(null);
  const [editingSale, setEditingSale] = useState<Listing | null>(null);

  const fromList = (location.state as { fromList?: boolean } | null)?.fromList === true;
  const back = useCallback(() => {
    // Back to the entry the list left, which holds its search, filters, view and place.
    if (fromList) navigate(-1);
    else navigate("/listings");
  }, [fromList, navigate]);
  // Escape and Alt+Left do what the Back to Listings control does.
  useEffect(() => listenForCommands((command) => command === "go-back" && back()), [back]);
  const keyboardBack = { [BACK_SCREEN_ATTRIBUTE]: "" };

  // The main area keeps its scroll across screens; a listing opens at its top.
  useLayoutEffect(() => {
    const scroller = findScrollParent(rootRef.current);
    if (scroller === window) window.scrollTo(0, 0);
    else (scroller as Element).scrollTop = 0;
  }, [id]);

  if (load.state === "loading") {
    return (
      <div ref={rootRef} className="p-6">
        <LoadingSpinner label="Loading listing" />
      </div>
    );
  }
  if (load.state === "missing") {
    return (
      <div ref={rootRef} className="p-6" {...keyboardBack}>
        <ListingUnavailable title="Listing not found" text="It may have been deleted, or the address is wrong.">
          <Button variant="primary" onClick={back}>
            <ArrowLeft className="size-5" aria-hidden="true" />
            Back to Listings
          </Button>
        </ListingUnavailable>
        <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
      </div>
    );
  }
  if (load.state === "failed") {
    return (
      <div ref={rootRef} className="p-6" {...keyboardBack}>
        <ListingUnavailable title="The listing could not be loaded" text={load.message}>
          <Button variant="secondary" onClick={back}>
            <ArrowLeft className="size-5" aria-hidden="true" />
            Back to Listings
          </Button>
          <Button variant="primary" onClick={details.retry}>
            <RefreshCw className="size-5" aria-hidden="true" />
            Try Again
          </Button>
        </ListingUnavailable>
      </div>
    );
  }

  const shown = load.listing;
  // Until the item's listings are in, only the listing's own status is known.
  const itemSold = itemHasSold(shown, soldItems(details.item.state === "loaded" ? details.item.value : []));

  return (
    <div ref={rootRef} className="flex flex-col p-6" {...keyboardBack}>
      <div className="mb-4">
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft className="size-4" aria-hidden="true" />
          Back to Listings
        </Button>
      </div>

      <ListingHeader listing={shown} onRetrySync={() => void retrySync(shown)} retrying={retrying} />
      <ListingActions
        listing={shown}
        operations={operations}
        onEdit={setEditing}
        onChangePrice={setPricing}
        onCrossList={setCrossListing}
        onDeleted={back}
        itemSold={itemSold}
      />

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <div className="flex flex-col gap-6 lg:col-span-2">
          <DetailsPanel title="Photos">
            <ListingPhotos listing={shown} />
          </DetailsPanel>
          <DetailsPanel title="Description">
            {shown.description ? (
              <p className="whitespace-pre-wrap break-words text-sm text-text-secondary">{shown.description}</p>
            ) : (
              <p className="text-sm text-text-muted">No description.</p>
            )}
          </DetailsPanel>
          <DetailsPanel title="History">
            <ListingHistory history={details.history} listing={shown} item={details.item} entryState={location.state} />
          </DetailsPanel>
        </div>
        <div className="flex flex-col gap-6">
          <DetailsPanel title="Details">
            <ListingFacts listing={shown} />
          </DetailsPanel>
          {shown.status === "SOLD" && (
            <DetailsPanel title="Sale">
              <SalePanel listing={shown} onEdit={setEditingSale} />
            </DetailsPanel>
          )}
          <DetailsPanel title="Other Marketplaces">
            <OtherMarketplaces listing={shown} item={details.item} entryState={location.state} />
          </DetailsPanel>
        </div>
      </div>

      <EditListingDialog
        listing={editing}
        onClose={() => setEditing(null)}
        onSaved={(saved) => {
          setEditing(null);
          store.replace(saved);
          notices.show(`Saved "${saved.title}"`);
        }}
      />
      <ChangePriceDialog
        listing={pricing}
        onClose={() => setPricing(null)}
        onChanged={(changed) => {
          setPricing(null);
          store.replace(changed);
          notices.show(`"${changed.title}" is now listed at ${formatPrice(changed.price)}`);
        }}
        onStale={(stale) => void operations.reload(stale.id)}
      />
      <CrossListDialog
        listing={crossListing}
        onClose={() => setCrossListing(null)}
        onCreated={(created) => {
          setCrossListing(null);
          details.crossListed(created);
          notices.show(`${crossListNoticeText(created)}.`);
        }}
      />
      <EditSaleDialog
        listing={editingSale}
        onClose={() => setEditingSale(null)}
        onSaved={(saved) => {
          setEditingSale(null);
          if (!saved) return void operations.reload(shown.id);
          if (saved === editingSale) return;
          store.replace(saved);
          notices.show(`Saved the sale of "${saved.title}"`);
        }}
      />
      <EbayCategoryDialog {...category.dialog} />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
