import { Package } from "lucide-react";
import type { Listing } from "../../api/records";
import { cn } from "../../ui/cn";
import { listingTitle } from "./listingView";

const SIZES = {
  card: { box: "size-20", icon: "size-8" },
  row: { box: "size-12", icon: "size-6" },
} as const;

function firstPhoto(listing: Listing): string | undefined {
  const photos = listing.photoUrls;
  return Array.isArray(photos) && typeof photos[0] === "string" && photos[0] !== "" ? photos[0] : undefined;
}

/** The listing's first picture, or a package icon when it has none. */
export function ListingPicture({ listing, size }: { listing: Listing; size: keyof typeof SIZES }) {
  const photo = firstPhoto(listing);
  const { box, icon } = SIZES[size];
  if (photo) {
    return (
      <img
        src={photo}
        alt={listingTitle(listing)}
        loading="lazy"
        className={cn(box, "shrink-0 rounded-lg bg-bg-tertiary object-cover")}
      />
    );
  }
  return (
    <div data-slot="picture-placeholder" className={cn(box, "flex shrink-0 items-center justify-center rounded-lg bg-bg-tertiary")}>
      <Package className={cn(icon, "text-text-muted")} aria-hidden="true" />
    </div>
  );
}
