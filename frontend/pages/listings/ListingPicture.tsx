import { useState } from "react";
import { Package } from "lucide-react";
import type { Listing } from "../../api/records";
import { photoAddress } from "../../api/photoAddress";
import { listingTitle } from "../../listing/listingView";

// Class names and placeholders are made once: a search refills cards and rows
// in place, and React skips an element it has seen before. The photo takes
// the placeholder's box exactly, so nothing moves when it arrives or fails.
const SIZES = {
  card: {
    box: 80,
    photo: "size-20 shrink-0 rounded-lg bg-bg-tertiary object-cover",
    placeholder: (
      <div data-slot="picture-placeholder" className="flex size-20 shrink-0 items-center justify-center rounded-lg bg-bg-tertiary">
        <Package className="size-8 text-text-muted" aria-hidden="true" />
      </div>
    ),
  },
  row: {
    box: 48,
    photo: "size-12 shrink-0 rounded-lg bg-bg-tertiary object-cover",
    placeholder: (
      <div data-slot="picture-placeholder" className="flex size-12 shrink-0 items-center justify-center rounded-lg bg-bg-tertiary">
        <Package className="size-6 text-text-muted" aria-hidden="true" />
      </div>
    ),
  },
} as const;

function firstPhoto(listing: Listing): string | undefined {
  const photos = listing.photoUrls;
  return Array.isArray(photos) && typeof photos[0] === "string" && photos[0] !== "" ? photos[0] : undefined;
}

/**
 * The listing's main photo as a thumbnail, or a package icon when it has none
 * or its photo cannot be loaded. Lazy: of a long list only the cards on screen
 * ask for their photo.
 */
export function ListingPicture({ listing, size }: { listing: Listing; size: keyof typeof SIZES }) {
  const photo = firstPhoto(listing);
  // The address that failed, not a flag: a card refilled with another listing
  // tries that listing's photo afresh.
  const [failed, setFailed] = useState<string>();
  const { box, photo: photoClass, placeholder } = SIZES[size];
  if (!photo || photo === failed) return placeholder;
  return (
    <img
      src={photoAddress(photo, "thumb")}
      alt={listingTitle(listing)}
      width={box}
      height={box}
      loading="lazy"
      decoding="async"
      className={photoClass}
      onError={() => setFailed(photo)}
    />
  );
}
