import { useEffect, useState } from "react";
import { ChevronLeft, ChevronRight, Package } from "lucide-react";
import type { Listing } from "../../api/records";
import { photoAddress } from "../../api/photoAddress";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { Modal } from "../../ui/Modal";
import { photosOf } from "./listingDetails";

export type ListingPhotosProps = { listing: Listing };

/** The step a plain arrow key takes through the photos; other keys and chords take none. */
const STEPS: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1 };

type FullSizePhotoProps = {
  isOpen: boolean;
  photos: string[];
  shown: number;
  onShow: (index: number) => void;
  onClose: () => void;
  title: string;
};

/**
 * One photo as it was uploaded, above the whole window. The arrow keys move
 * through the listing's photos from wherever the keyboard is in the dialog,
 * and past the last one go round to the first.
 */
function FullSizePhoto({ isOpen, photos, shown, onShow, onClose, title }: FullSizePhotoProps) {
  const count = photos.length;
  const step = (by: number) => onShow((shown + by + count) % count);
  useEffect(() => {
    if (!isOpen) return;
    const onKey = (event: KeyboardEvent) => {
      const by = STEPS[event.key];
      if (by === undefined || count < 2 || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      event.preventDefault();
      onShow((shown + by + count) % count);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isOpen, count, shown, onShow]);
  return (
    <Modal isOpen={isOpen} onClose={onClose} title={`Photo ${shown + 1} of ${count}`} className="max-w-5xl">
      <div className="flex items-center gap-3">
        {count > 1 && (
          <Button variant="ghost" size="sm" aria-label="Previous photo" onClick={() => step(-1)}>
            <ChevronLeft className="size-5" aria-hidden="true" />
          </Button>
        )}
        <img
          src={photoAddress(photos[shown], "original")}
          alt={title}
          decoding="async"
          className="max-h-[75vh] min-w-0 flex-1 rounded-lg bg-bg-tertiary object-contain"
        />
        {count > 1 && (
          <Button variant="ghost" size="sm" aria-label="Next photo" onClick={() => step(1)}>
            <ChevronRight className="size-5" aria-hidden="true" />
          </Button>
        )}
      </div>
    </Modal>
  );
}

/**
 * The listing's pictures, the main one large with thumbnails to choose from and
 * a full-size view on a click, or a placeholder when it has none.
 */
export function ListingPhotos({ listing }: ListingPhotosProps) {
  const photos = photosOf(listing.photoUrls);
  const [shown, setShown] = useState(0);
  const [fullSize, setFullSize] = useState(false);
  if (photos.length === 0) {
    return (
      <div data-slot="picture-placeholder" className="flex h-48 w-full flex-col items-center justify-center gap-2 rounded-lg bg-bg-tertiary">
        <Package className="size-12 text-text-muted" aria-hidden="true" />
        <p className="text-sm text-text-muted">No photos</p>
      </div>
    );
  }
  const index = Math.min(shown, photos.length - 1);
  return (
    <div className="flex flex-col gap-3">
      <button
        type="button"
        aria-label="Show full size"
        className="cursor-zoom-in rounded-lg focus-visible:outline-2 focus-visible:outline-pw-yellow"
        onClick={() => setFullSize(true)}
      >
        <img
          src={photoAddress(photos[index])}
          alt={listing.title}
          decoding="async"
          className="max-h-[28rem] w-full rounded-lg bg-bg-tertiary object-contain"
        />
      </button>
      {photos.length > 1 && (
        <div className="flex flex-wrap gap-2">
          {photos.map((url, at) => (
            <button
              key={`${at}-${url}`}
              type="button"
              aria-label={`Photo ${at + 1}`}
              aria-pressed={at === index}
              className={cn(
                "overflow-hidden rounded-lg border-2 transition-colors",
                at === index ? "border-pw-yellow" : "border-transparent hover:border-border-hover",
              )}
              onClick={() => setShown(at)}
            >
              <img
                src={photoAddress(url, "thumb")}
                alt=""
                width={56}
                height={56}
                loading="lazy"
                decoding="async"
                className="size-14 bg-bg-tertiary object-cover"
              />
            </button>
          ))}
        </div>
      )}
      <FullSizePhoto
        isOpen={fullSize}
        photos={photos}
        shown={index}
        onShow={setShown}
        onClose={() => setFullSize(false)}
        title={listing.title}
      />
    </div>
  );
}
