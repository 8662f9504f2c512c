import { useState } from "react";
import { Package } from "lucide-react";
import type { Listing } from "../../api/records";
import { cn } from "../../ui/cn";
import { photosOf } from "./listingDetails";

export type ListingPhotosProps = { listing: Listing };

/** The listing's pictures, one large with a strip to choose from, or a placeholder when it has none. */
export function ListingPhotos({ listing }: ListingPhotosProps) {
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
