import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Link, useLocation, useNavigate, useParams } from "react-router";
import {
  ArrowLeft,
  CircleStop,
  Copy,
  DollarSign,
  ExternalLink,
  Package,
  RefreshCw,
  RotateCcw,
  Send,
  SquarePen,
  Tag,
  Trash2,
} from "lucide-react";
import { ApiError, listingsApi } from "../../api/client";
import {
  conditionLabel,
  formatLabel,
  marketplaceLabel,
  type Listing,
  type ListingEvent,
} from "../../api/records";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { formatCount, formatPrice } from "../../ui/format";
import { NoticeStack, useNotices } from "../../ui/Notice";
import { SpotlightCard } from "../../ui/SpotlightCard";
import { EditListingDialog } from "../../listing/CreateListingDialog";
import { ChangePriceDialog, CrossListDialog } from "../../listing/ListingActionDialogs";
import { MarketplaceBadge, StatusBadge } from "../../listing/ListingBadges";
import { allowedActions, crossListNoticeText } from "../../listing/listingLifecycle";
import { isServiceId, listingDetailsPath } from "../../listing/listingPaths";
import { showsOriginalPrice, viewCount } from "../../listing/listingView";
import { useListingOperations, type ListingStore } from "../../listing/useListingOperations";
import { findScrollParent } from "../../ui/scrollParent";
import { webAddress } from "../../listing/externalUrl";
import { eventLabel, formatDateTime, photosOf } from "./listingDetails";

type Load =
  | { state: "loading" }
  | { state: "missing" }
  | { state: "failed"; message: string }
  | { state: "loaded"; listing: Listing };

type Related<T> = { state: "loading" } | { state: "failed" } | { state: "loaded"; value: T };

const CARD = "h-full rounded-xl border border-border bg-bg-card p-5";

function Panel({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <SpotlightCard className={cn("rounded-xl", className)}>
      <section className={CARD} aria-label={title}>
        <h2 className="mb-4 text-lg font-semibold text-text-primary">{title}</h2>
        {children}
      </section>
    </SpotlightCard>
  );
}

function Spinner({ label }: { label: string }) {
  return (
    <div className="flex justify-center py-12" role="status" aria-label={label}>
      <RefreshCw className="size-8 animate-spin text-pw-yellow" aria-hidden="true" />
    </div>
  );
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-start justify-between gap-4 border-b border-border py-2 last:border-b-0">
      <dt className="shrink-0 text-sm text-text-muted">{label}</dt>
      <dd className="min-w-0 break-words text-right text-sm text-text-primary">{children}</dd>
    </div>
  );
}

function Photos({ listing }: { listing: Listing }) {
  const photos = photosOf(listing.photoUrls);
  const [shown, setShown] = useState(0);
  if (photos.length === 0) {
    return (
      <div data-slot="picture-placeholder" className="flex h-48 w-full flex-col items-center justify-center gap-2 rounded-lg bg-bg-tertiary">
        <Package className="size-12 text-text-muted" aria-hidden="true" />
        <p className="text-sm text-text-muted">No photos</p>
      </div>
    );
  }
  const current = photos[Math.min(shown, photos.length - 1)];
  return (
    <div className="flex flex-col gap-3">
      <img src={current} alt={listing.title} className="max-h-[28rem] w-full rounded-lg bg-bg-tertiary object-contain" />
      {photos.length > 1 && (
        <div className="flex flex-wrap gap-2">
          {photos.map((url, index) => (
            <button
              key={`${index}-${url}`}
              type="button"
              aria-label={`Photo ${index + 1}`}
              aria-pressed={index === shown}
              className={cn(
                "overflow-hidden rounded-lg border-2 transition-colors",
                index === shown ? "border-pw-yellow" : "border-transparent hover:border-border-hover",
              )}
              onClick={() => setShown(index)}
            >
              <img src={url} alt="" className="size-14 bg-bg-tertiary object-cover" />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function History({ history }: { history: Related<ListingEvent[]> }) {
  if (history.state === "loading") return <Spinner label="Loading history" />;
  if (history.state === "failed") return <p className="text-sm text-text-muted">The history could not be loaded.</p>;
  if (history.value.length === 0) return <p className="text-sm text-text-muted">No events yet.</p>;
  return (
    <ol className="flex flex-col gap-3" aria-label="Events">
      {history.value.map((event, index) => (
        <li key={index} className="flex gap-3">
          <span className="mt-1.5 size-2 shrink-0 rounded-full bg-pw-yellow" aria-hidden="true" />
          <div className="min-w-0">
            <p className="text-sm font-medium text-text-primary">{eventLabel(event.event)}</p>
            {event.detail && <p className="break-words text-sm text-text-secondary">{event.detail}</p>}
            <p className="text-xs text-text-muted">{formatDateTime(event.at)}</p>
          </div>
        </li>
      ))}
    </ol>
  );
}

function OtherMarketplaces({ listing, item, entryState }: { listing: Listing; item: Related<Listing[]>; entryState: unknown }) {
  if (item.state === "loading") return <Spinner label="Loading other marketplaces" />;
  if (item.state === "failed") return <p className="text-sm text-text-muted">The item's other listings could not be loaded.</p>;
  const others = item.value.filter((other) => other.id !== listing.id);
  if (others.length === 0) return <p className="text-sm text-text-muted">This item is listed on no other marketplace.</p>;
  return (
    <ul className="flex flex-col gap-2">
      {others.map((other) => (
        <li key={other.id}>
          <Link
            to={listingDetailsPath(other.id)}
            // In place of this entry, so Back still leads where it led from here.
            replace
            state={entryState}
            aria-label={`${marketplaceLabel(other.marketplace)} listing`}
            className="flex items-center justify-between gap-3 rounded-lg bg-bg-tertiary px-3 py-2 transition-colors hover:bg-dark-hover"
          >
            <span className="flex items-center gap-2">
              <MarketplaceBadge marketplace={other.marketplace} />
              <StatusBadge status={other.status} />
            </span>
            <span className="text-sm font-semibold text-pw-yellow">{formatPrice(other.price)}</span>
          </Link>
        </li>
      ))}
    </ul>
  );
}

function Centered({ title, text, children }: { title: string; text: string; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center py-16 text-center">
      <Tag className="size-12 text-text-muted" aria-hidden="true" />
      <h1 className="mt-4 text-xl font-semibold text-text-primary">{title}</h1>
      <p className="mt-1 text-sm text-text-muted">{text}</p>
      <div className="mt-6 flex gap-3">{children}</div>
    </div>
  );
}

function isListingRecord(value: unknown): value is Listing {
  return typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as Listing).id === "string";
}

/** One listing with everything a seller cares about, at /listings/:id. */
export function ListingDetailsPage() {
  const { id } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const rootRef = useRef<HTMLDivElement>(null);
  const notices = useNotices();
  const validId = isServiceId(id);

  const [load, setLoad] = useState<Load>(validId ? { state: "loading" } : { state: "missing" });
  const [history, setHistory] = useState<Related<ListingEvent[]>>({ state: "loading" });
  const [item, setItem] = useState<Related<Listing[]>>({ state: "loading" });
  const [attempt, setAttempt] = useState(0);
  const [historyVersion, setHistoryVersion] = useState(0);

  const [editing, setEditing] = useState<Listing | null>(null);
  const [pricing, setPricing] = useState<Listing | null>(null);
  const [crossListing, setCrossListing] = useState<Listing | null>(null);

  const fromList = (location.state as { fromList?: boolean } | null)?.fromList === true;
  const back = useCallback(() => {
    // Back to the entry the list left, which holds its search, filters, view and place.
    if (fromList) navigate(-1);
    else navigate("/listings");
  }, [fromList, navigate]);

  // The main area keeps its scroll across screens; a listing opens at its top.
  useLayoutEffect(() => {
    const scroller = findScrollParent(rootRef.current);
    if (scroller === window) window.scrollTo(0, 0);
    else (scroller as Element).scrollTop = 0;
  }, [id]);

  useEffect(() => {
    if (!isServiceId(id)) {
      setLoad({ state: "missing" });
      return;
    }
    let current = true;
    setLoad({ state: "loading" });
    listingsApi.getById(id).then(
      (listing: unknown) => {
        if (!current) return;
        // An answer that is no listing at all would show as an empty one whose
        // history and other marketplaces never come.
        if (isListingRecord(listing)) setLoad({ state: "loaded", listing });
        else {
          console.error("Failed to load listing:", new Error("The answer is not a listing"));
          setLoad({ state: "failed", message: "The listing service sent an answer this screen cannot read." });
        }
      },
      (error: unknown) => {
        if (!current) return;
        if (error instanceof ApiError && error.status === 404) setLoad({ state: "missing" });
        else {
          console.error("Failed to load listing:", error);
          setLoad({ state: "failed", message: error instanceof ApiError ? error.message : "The listing service could not be reached." });
        }
      },
    );
    return () => {
      current = false;
    };
  }, [id, attempt]);

  const listing = load.state === "loaded" ? load.listing : null;
  const pwid = listing?.pwid;
  const listingKey = listing?.id;

  useEffect(() => {
    if (!listingKey) return;
    let current = true;
    listingsApi.getHistory(listingKey).then(
      (events) => current && setHistory({ state: "loaded", value: Array.isArray(events) ? events : [] }),
      (error: unknown) => {
        console.error("Failed to load history:", error);
        if (current) setHistory({ state: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [listingKey, historyVersion]);

  useEffect(() => {
    if (!pwid) return;
    let current = true;
    listingsApi.getAll({ pwid }).then(
      (listings) => current && setItem({ state: "loaded", value: Array.isArray(listings) ? listings : [] }),
      (error: unknown) => {
        console.error("Failed to load the item's listings:", error);
        if (current) setItem({ state: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [pwid, historyVersion]);

  const latest = useRef({ listing, item });
  latest.current = { listing, item };

  const store = useMemo<ListingStore>(
    () => ({
      find: (wanted) => {
        const { listing, item } = latest.current;
        if (listing?.id === wanted) return listing;
        return item.state === "loaded" ? item.value.find((other) => other.id === wanted) : undefined;
      },
      replace: (changed) => {
        if (latest.current.listing?.id === changed.id) {
          setLoad({ state: "loaded", listing: changed });
          // Every change of the listing adds to its history.
          setHistoryVersion((version) => version + 1);
        }
        setItem((current) =>
          current.state === "loaded"
            ? { ...current, value: current.value.map((other) => (other.id === changed.id ? changed : other)) }
            : current,
        );
      },
      remove: (gone) => {
        if (latest.current.listing?.id === gone) setLoad({ state: "missing" });
        setItem((current) =>
          current.state === "loaded" ? { ...current, value: current.value.filter((other) => other.id !== gone) } : current,
        );
      },
    }),
    [],
  );
  const operations = useListingOperations(store, notices.show);

  if (load.state === "loading") {
    return (
      <div ref={rootRef} className="p-6">
        <Spinner label="Loading listing" />
      </div>
    );
  }
  if (load.state === "missing") {
    return (
      <div ref={rootRef} className="p-6">
        <Centered title="Listing not found" text="It may have been deleted, or the address is wrong.">
          <Button variant="primary" onClick={back}>
            <ArrowLeft className="size-5" aria-hidden="true" />
            Back to Listings
          </Button>
        </Centered>
        <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
      </div>
    );
  }
  if (load.state === "failed") {
    return (
      <div ref={rootRef} className="p-6">
        <Centered title="The listing could not be loaded" text={load.message}>
          <Button variant="secondary" onClick={back}>
            <ArrowLeft className="size-5" aria-hidden="true" />
            Back to Listings
          </Button>
          <Button variant="primary" onClick={() => setAttempt((n) => n + 1)}>
            <RefreshCw className="size-5" aria-hidden="true" />
            Try Again
          </Button>
        </Centered>
      </div>
    );
  }

  const shown = load.listing;
  const allowed = allowedActions(shown.status);
  const page = webAddress(shown.externalUrl);
  const sold = shown.status === "SOLD";

  return (
    <div ref={rootRef} className="flex flex-col p-6">
      <div className="mb-4">
        <Button variant="ghost" size="sm" onClick={back}>
          <ArrowLeft className="size-4" aria-hidden="true" />
          Back to Listings
        </Button>
      </div>

      <header className="mb-6 flex flex-col gap-4 lg:flex-row lg:items-start lg:justify-between">
        <div className="min-w-0">
          <h1 className="break-words text-3xl/[1.2] font-bold text-text-primary">{shown.title}</h1>
          <p className="mt-1 text-text-secondary">
            {shown.pwid}
            {shown.listingId ? ` · ${shown.listingId}` : ""}
          </p>
          <div className="mt-3 flex flex-wrap gap-2">
            <MarketplaceBadge marketplace={shown.marketplace} />
            <StatusBadge status={shown.status} />
          </div>
        </div>
        <div className="flex shrink-0 flex-col items-start lg:items-end">
          <p className="text-3xl font-bold text-pw-yellow">{formatPrice(shown.price)}</p>
          {showsOriginalPrice(shown) && (
            <p className="text-sm text-text-muted line-through" aria-label="Original price">
              {formatPrice(shown.originalPrice)}
            </p>
          )}
        </div>
      </header>

      <div className="mb-6 flex flex-wrap gap-2" role="group" aria-label="Listing actions">
        <Button variant="secondary" size="sm" onClick={() => setEditing(shown)}>
          <SquarePen className="size-4" aria-hidden="true" />
          Edit Listing
        </Button>
        {allowed.publish && (
          <Button variant="secondary" size="sm" onClick={() => void operations.publish(shown)}>
            <Send className="size-4" aria-hidden="true" />
            Publish
          </Button>
        )}
        {allowed.end && (
          <Button variant="secondary" size="sm" onClick={() => void operations.end(shown)}>
            <CircleStop className="size-4" aria-hidden="true" />
            End Listing
          </Button>
        )}
        {allowed.relist && (
          <Button variant="secondary" size="sm" onClick={() => void operations.relist(shown)}>
            <RotateCcw className="size-4" aria-hidden="true" />
            Relist
          </Button>
        )}
        {allowed.changePrice && (
          <Button variant="secondary" size="sm" onClick={() => setPricing(shown)}>
            <Tag className="size-4" aria-hidden="true" />
            Change Price
          </Button>
        )}
        {allowed.crossList && (
          <Button variant="secondary" size="sm" onClick={() => setCrossListing(shown)}>
            <Copy className="size-4" aria-hidden="true" />
            List on Other Marketplaces
          </Button>
        )}
        {allowed.markSold && (
          <Button variant="secondary" size="sm" className="text-success" onClick={() => void operations.markSold(shown)}>
            <DollarSign className="size-4" aria-hidden="true" />
            Mark as Sold
          </Button>
        )}
        <Button
          variant="ghost"
          size="sm"
          className="text-error hover:bg-error/10 hover:text-error"
          onClick={async () => {
            if (await operations.remove(shown)) back();
          }}
        >
          <Trash2 className="size-4" aria-hidden="true" />
          Delete
        </Button>
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <div className="flex flex-col gap-6 lg:col-span-2">
          <Panel title="Photos">
            <Photos listing={shown} />
          </Panel>
          <Panel title="Description">
            {shown.description ? (
              <p className="whitespace-pre-wrap break-words text-sm text-text-secondary">{shown.description}</p>
            ) : (
              <p className="text-sm text-text-muted">No description.</p>
            )}
          </Panel>
          <Panel title="History">
            <History history={history} />
          </Panel>
        </div>
        <div className="flex flex-col gap-6">
          <Panel title="Details">
            <dl>
              <Fact label="Condition">{conditionLabel(shown.condition) || shown.condition}</Fact>
              <Fact label="Format">{shown.format ? formatLabel(shown.format) || shown.format : "—"}</Fact>
              <Fact label="Views">{formatCount(viewCount(shown))}</Fact>
              <Fact label="Watchers">{formatCount(typeof shown.watchers === "number" ? shown.watchers : 0)}</Fact>
              {sold && (
                <Fact label="Sold for">{typeof shown.soldPrice === "number" ? formatPrice(shown.soldPrice) : "—"}</Fact>
              )}
              {sold && <Fact label="Buyer">{shown.soldTo || "—"}</Fact>}
              {shown.internalPalletId && <Fact label="Pallet">{shown.internalPalletId}</Fact>}
              <Fact label="Created">{formatDateTime(shown.createdAt)}</Fact>
              <Fact label="Updated">{formatDateTime(shown.updatedAt)}</Fact>
              <Fact label="Marketplace page">
                {page ? (
                  <a
                    href={page}
                    target="_blank"
                    rel="noopener noreferrer"
                    className="inline-flex items-center gap-1 text-pw-yellow hover:underline"
                  >
                    View on {marketplaceLabel(shown.marketplace)}
                    <ExternalLink className="size-3.5" aria-hidden="true" />
                  </a>
                ) : (
                  <span className="text-text-muted">None</span>
                )}
              </Fact>
            </dl>
          </Panel>
          <Panel title="Other Marketplaces">
            <OtherMarketplaces listing={shown} item={item} entryState={location.state} />
          </Panel>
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
          setItem((current) => (current.state === "loaded" ? { ...current, value: [...current.value, ...created] } : current));
          setHistoryVersion((version) => version + 1);
          notices.show(`${crossListNoticeText(created)}.`);
        }}
      />
      <NoticeStack notices={notices.notices} onDismiss={notices.dismiss} />
    </div>
  );
}
