import { useEffect, useState } from "react";
import { Link } from "react-router";
import { listingsApi } from "../api/client";
import { marketplaceLabel, statusLabel, type Listing, type SyncAlert } from "../api/records";
import { listingDetailsPath } from "../listing/listingPaths";
import { cn } from "../ui/cn";

/** A listing named by where it is listed ("eBay listing (Sold)") once the item's listings are in, else by its number. */
export function alertListingName(id: string, item: readonly Listing[] | undefined): string {
  const listing = item?.find((other) => other.id === id);
  const where = listing ? marketplaceLabel(listing.marketplace) : "";
  if (!listing || !where) return `Listing ${id}`;
  const status = statusLabel(listing.status);
  return status ? `${where} listing (${status})` : `${where} listing`;
}

/**
 * Links to the listings an alert names. The alert names them by number; the
 * item's listings, asked for once, say where each one is listed.
 */
export function AlertListingLinks({ alert, className }: { alert: Pick<SyncAlert, "pwid" | "listingIds">; className?: string }) {
  const [item, setItem] = useState<Listing[]>();
  useEffect(() => {
    if (!alert.pwid) return;
    let current = true;
    listingsApi.getAll({ pwid: alert.pwid }).then(
      (listings) => current && setItem(Array.isArray(listings) ? listings : []),
      (error: unknown) => console.error("Failed to load the item's listings:", error),
    );
    return () => {
      current = false;
    };
  }, [alert.pwid]);

  if (alert.listingIds.length === 0) return null;
  return (
    <p className={cn("flex flex-wrap gap-x-4 gap-y-1 text-sm", className)}>
      {alert.listingIds.map((id) => (
        <Link key={id} to={listingDetailsPath(id)} className="text-pw-yellow hover:underline">
          {alertListingName(id, item)}
        </Link>
      ))}
    </p>
  );
}
