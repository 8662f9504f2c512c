import { Package } from "lucide-react";
import type { Listing } from "../../api/records";
import { listingTitle } from "../../listing/listingView";

// Class names and placeholders are made once: a search refills cards and rows
// in place, and React skips an element it has seen before.
const SIZES = {
  card: {
    photo: "size-20 shrink-0 rounded-lg bg-bg-tertiary object-cover",
    placeholder: (
      <div data-slot="picture-placeholder" className="flex size-20 shrink-0 items-center justify-center rounded-lg bg-bg-tertiary">
        <Package className="size-8 text-text-muted" aria-hidden="true" />
      </div>
    ),
  },
  row: {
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

/** The listing's first picture, or a package icon when it has none. */
export function ListingPicture({ listing, size }: { listing: Listing; size: keyof typeof SIZES }) {
  const photo = firstPhoto(listing);
  const { photo: photoClass, placeholder } = SIZES[size];
  if (photo) return <img src={photo} alt={listingTitle(listing)} loading="lazy" className={photoClass} />;
  return placeholder;
}
