import { ChevronLeft, ChevronRight, X } from "lucide-react";
import { useEffect, useId, useRef, useState, type DragEvent } from "react";
import { photoAddress } from "../../api/photoAddress";
import { Button } from "../../ui/Button";
import { cn } from "../../ui/cn";
import { PHOTOS_MAX } from "../fieldRules";
import { PHOTO_ACCEPT, photoState, type PhotoItem } from "./photoList";
import { isPhotoFile, type PhotoList } from "./usePhotoList";

/** What a tile's drag carries, so a reorder is never taken for files from outside. */
const TILE_DRAG = "application/x-parcelwise-photo";

const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer.types).includes("Files");

export type PhotoAreaProps = {
  photos: PhotoList;
  /** Why the listing cannot be saved with these photos, from the last try. */
  problem?: string;
};

/**
 * The form's photos: a tile for each in the order they are saved, the first
 * marked as the main photo, and the ways to add more (the chooser, a drop onto
 * the area, a paste anywhere in the dialog).
 */
export function PhotoArea({ photos, problem }: PhotoAreaProps) {
  const id = useId();
  const chooser = useRef<HTMLInputElement>(null);
  const [over, setOver] = useState(false);
  const [skipped, setSkipped] = useState<string[]>([]);
  const { add } = photos;

  const take = (files: readonly File[]) => {
    const images = files.filter(isPhotoFile);
    setSkipped(files.filter((file) => !isPhotoFile(file)).map((file) => file.name));
    if (images.length > 0) add(images);
  };
  const takeRef = useRef(take);
  takeRef.current = take;

  // An image pasted while the dialog is open is a photo for it; text pasted
  // into a field stays the field's.
  useEffect(() => {
    const paste = (event: ClipboardEvent) => {
      const files = Array.from(event.clipboardData?.files ?? []).filter(isPhotoFile);
      if (files.length === 0) return;
      event.preventDefault();
      takeRef.current(files);
    };
    document.addEventListener("paste", paste);
    return () => document.removeEventListener("paste", paste);
  }, []);

  const drop = (event: DragEvent) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    setOver(false);
    take(Array.from(event.dataTransfer.files));
  };

  const full = photos.items.length >= PHOTOS_MAX;
  const notices = [
    photos.leftOut > 0 &&
      `A listing holds at most ${PHOTOS_MAX} photos, so ${photos.leftOut === 1 ? "1 photo was" : `${photos.leftOut} photos were`} not added.`,
    skipped.length > 0 && `${skipped.join(", ")}: only JPEG, PNG, WebP and HEIC images can be added.`,
  ].filter((notice): notice is string => typeof notice === "string");

  return (
    <section
      aria-labelledby={`${id}-label`}
      data-testid="photo-area"
      className={cn(
        "rounded-lg border border-dashed border-border bg-bg-tertiary p-3",
        over && "border-pw-yellow",
        problem && "border-error",
      )}
      onDragOver={(event) => {
        if (!hasFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "copy";
        setOver(true);
      }}
      onDragLeave={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOver(false);
      }}
      onDrop={drop}
    >
      <div className="mb-2 flex items-center justify-between gap-3">
        <span id={`${id}-label`} className="text-sm font-medium text-text-secondary">
          Photos{" "}
          <span className="text-xs text-text-muted">
            {photos.items.length} of {PHOTOS_MAX}
          </span>
        </span>
        <Button variant="secondary" size="sm" disabled={full} onClick={() => chooser.current?.click()}>
          Add photos
        </Button>
        <input
          ref={chooser}
          type="file"
          accept={PHOTO_ACCEPT}
          multiple
          hidden
          aria-label="Choose photos"
          onChange={(event) => {
            take(Array.from(event.target.files ?? []));
            // The same file chosen again after a removal is a new choice.
            event.target.value = "";
          }}
        />
      </div>
      {photos.items.length === 0 ? (
        <p className="py-3 text-center text-xs text-text-muted">Drop photos here, paste one, or add them from a folder.</p>
      ) : (
        <ol className="grid grid-cols-4 gap-2" aria-label="Photos in the order they are shown">
          {photos.items.map((item, index) => (
            <PhotoTile key={item.key} item={item} index={index} count={photos.items.length} photos={photos} />
          ))}
        </ol>
      )}
      {notices.map((notice) => (
        <p key={notice} role="status" className="mt-2 text-xs text-warning">
          {notice}
        </p>
      ))}
      {problem && (
        <p role="alert" className="mt-2 text-xs text-error">
          {problem}
        </p>
      )}
    </section>
  );
}

type PhotoTileProps = { item: PhotoItem; index: number; count: number; photos: PhotoList };

function PhotoTile({ item, index, count, photos }: PhotoTileProps) {
  const state = photoState(item);
  const number = index + 1;
  // The file's own pixels until the service has its thumbnail.
  const source = item.url !== undefined ? photoAddress(item.url, "thumb") : item.preview;
  const percent = Math.round((item.progress ?? 0) * 100);

  return (
    <li
      draggable
      aria-label={`Photo ${number}${index === 0 ? ", main photo" : ""}`}
      data-state={state}
      className={cn(
        "group relative flex flex-col overflow-hidden rounded-md border bg-bg-card",
        state === "failed" ? "border-error" : index === 0 ? "border-pw-yellow" : "border-border",
      )}
      onDragStart={(event) => {
        event.dataTransfer.setData(TILE_DRAG, item.key);
        event.dataTransfer.effectAllowed = "move";
      }}
      onDragOver={(event) => {
        if (!Array.from(event.dataTransfer.types).includes(TILE_DRAG)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
      }}
      onDrop={(event) => {
        const key = event.dataTransfer.getData(TILE_DRAG);
        if (key === "") return;
        event.preventDefault();
        event.stopPropagation();
        photos.move(key, index);
      }}
    >
      <div className="relative aspect-square bg-bg-tertiary">
        {source !== undefined && <img src={source} alt="" draggable={false} className="size-full object-cover" />}
        {index === 0 && (
          <span className="absolute left-1 top-1 rounded bg-pw-yellow px-1.5 py-0.5 text-[10px] font-semibold text-black">
            Main photo
          </span>
        )}
        {state === "uploading" && (
          <div
            role="progressbar"
            aria-label={`Uploading photo ${number}`}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={percent}
            className="absolute inset-x-1 bottom-1 h-1.5 overflow-hidden rounded bg-bg-primary/70"
          >
            <div className="h-full bg-pw-yellow transition-[width]" style={{ width: `${percent}%` }} />
          </div>
        )}
      </div>
      {state === "failed" && (
        <p role="alert" className="px-1.5 py-1 text-[11px] leading-tight text-error">
          {item.error}
        </p>
      )}
      <div className="flex items-center justify-between gap-1 px-1 py-1">
        <button
          type="button"
          aria-label={`Move photo ${number} left`}
          disabled={index === 0}
          onClick={() => photos.move(item.key, index - 1)}
          className="rounded px-1.5 text-xs text-text-secondary hover:text-text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-pw-yellow disabled:opacity-30"
        >
          <ChevronLeft className="size-3.5" aria-hidden="true" />
        </button>
        <button
          type="button"
          aria-label={`Remove photo ${number}`}
          onClick={() => photos.remove(item.key)}
          className="rounded px-1.5 text-xs text-text-secondary hover:text-error focus:outline-none focus-visible:ring-2 focus-visible:ring-pw-yellow"
        >
          <X className="size-3.5" aria-hidden="true" />
        </button>
        <button
          type="button"
          aria-label={`Move photo ${number} right`}
          disabled={index === count - 1}
          onClick={() => photos.move(item.key, index + 1)}
          className="rounded px-1.5 text-xs text-text-secondary hover:text-text-primary focus:outline-none focus-visible:ring-2 focus-visible:ring-pw-yellow disabled:opacity-30"
        >
          <ChevronRight className="size-3.5" aria-hidden="true" />
        </button>
      </div>
    </li>
  );
}
