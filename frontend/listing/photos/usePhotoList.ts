import { useCallback, useEffect, useRef, useState } from "react";
import { uploadPhoto } from "../../api/client";
import { failureText } from "../../ui/failureText";
import { photoListOf, photoListReducer, savedPhotoUrls, type PhotoAction, type PhotoListState } from "./photoList";

const IMAGE_NAME = /\.(?:jpe?g|png|webp|heic|heif)$/i;

/** A file the service may store, by its type or, when the system gave none, by its name. */
export function isPhotoFile(file: File): boolean {
  return file.type !== "" ? file.type.startsWith("image/") : IMAGE_NAME.test(file.name);
}

/** An object URL for a tile; none where the page cannot make one. */
function previewOf(file: File): string | undefined {
  return typeof URL.createObjectURL === "function" ? URL.createObjectURL(file) : undefined;
}

export type PhotoList = PhotoListState & {
  /** Takes files from the chooser, a drop or a paste; each starts going up at once. */
  add: (files: readonly File[]) => void;
  remove: (key: string) => void;
  move: (key: string, to: number) => void;
  /**
   * Waits for the uploads still going, then gives the addresses to save in
   * their order, or why they cannot be saved yet.
   */
  settled: () => Promise<ReturnType<typeof savedPhotoUrls>>;
};

/** The form's photos: those the listing names, then those added here, each uploaded as soon as it is taken. */
export function usePhotoList(initial: readonly string[] | undefined): PhotoList {
  // The list is held in a ref as well so that saving, after waiting for the
  // uploads, reads the answers they gave rather than the last render's copy.
  const [state, setState] = useState(() => photoListOf(initial));
  const latest = useRef(state);
  const waiting = useRef(new Set<() => void>());
  const previews = useRef(new Map<string, string>());
  const nextKey = useRef(0);

  const dispatch = useCallback((action: PhotoAction) => {
    latest.current = photoListReducer(latest.current, action);
    setState(latest.current);
    for (const wake of waiting.current) wake();
    waiting.current.clear();
  }, []);

  const forget = useCallback((key: string) => {
    const preview = previews.current.get(key);
    if (preview !== undefined) URL.revokeObjectURL(preview);
    previews.current.delete(key);
  }, []);

  useEffect(() => {
    const held = previews.current;
    return () => {
      for (const preview of held.values()) URL.revokeObjectURL(preview);
      held.clear();
    };
  }, []);

  const add = useCallback(
    (files: readonly File[]) => {
      const before = new Set(latest.current.items.map((item) => item.key));
      const items = files.map((file) => {
        nextKey.current += 1;
        return { key: `added-${nextKey.current}`, file, name: file.name || "Pasted image", preview: previewOf(file), progress: 0 };
      });
      dispatch({ type: "add", items: items.map(({ file: _file, ...item }) => item) });
      for (const { key, file, preview } of items) {
        const taken = latest.current.items.some((item) => item.key === key && !before.has(key));
        if (!taken) {
          if (preview !== undefined) URL.revokeObjectURL(preview);
          continue;
        }
        if (preview !== undefined) previews.current.set(key, preview);
        void uploadPhoto(file, ({ sent, total }) => {
          dispatch({ type: "progress", key, progress: total > 0 ? sent / total : 0 });
        }).then(
          (photo) => dispatch({ type: "uploaded", key, url: photo.url }),
          (error: unknown) => dispatch({ type: "failed", key, error: failureText(error) }),
        );
      }
    },
    [dispatch],
  );

  const remove = useCallback(
    (key: string) => {
      forget(key);
      dispatch({ type: "remove", key });
    },
    [dispatch, forget],
  );

  const move = useCallback((key: string, to: number) => dispatch({ type: "move", key, to }), [dispatch]);

  const settled = useCallback(async () => {
    // Every change to the list is looked at again: a photo added while waiting
    // is waited for too, and one removed is not.
    let reading = savedPhotoUrls(latest.current.items);
    while ("blocked" in reading && reading.blocked === "uploading") {
      await new Promise<void>((wake) => waiting.current.add(wake));
      reading = savedPhotoUrls(latest.current.items);
    }
    return reading;
  }, []);

  return { ...state, add, remove, move, settled };
}
