// The photos a listing form holds, in the order they will be saved: those the
// listing already names and those being added, each with how its upload goes.
// Plain data and one reducer, so the order and the limit are tested apart from
// the screen.

import { PHOTOS_MAX } from "../fieldRules";

export type PhotoItem = {
  /** Stable across reorders, for React and for the upload that reports back. */
  key: string;
  /** The address saved in photoUrls; none until the upload answers. */
  url?: string;
  /** What the tile shows before there is a stored photo: the file's own object URL. */
  preview?: string;
  /** Bytes sent so far, 0 to 1, while it goes up. */
  progress?: number;
  /** The service's reason for refusing it. */
  error?: string;
  /** The file's name, for the tile's accessible name. */
  name: string;
};

export type PhotoState = "stored" | "uploading" | "failed";

export function photoState(item: PhotoItem): PhotoState {
  if (item.error !== undefined) return "failed";
  return item.url === undefined ? "uploading" : "stored";
}

export type PhotoAction =
  | { type: "add"; items: PhotoItem[] }
  | { type: "progress"; key: string; progress: number }
  | { type: "uploaded"; key: string; url: string }
  | { type: "failed"; key: string; error: string }
  | { type: "remove"; key: string }
  /** Puts the photo at `to` (0 is the main photo). */
  | { type: "move"; key: string; to: number };

export type PhotoListState = {
  items: PhotoItem[];
  /** How many of the last files added did not fit under the limit. */
  leftOut: number;
};

export function photoListOf(urls: readonly string[] | undefined): PhotoListState {
  return { items: (urls ?? []).map((url, index) => ({ key: `saved-${index}`, url, name: url })), leftOut: 0 };
}

const update = (items: PhotoItem[], key: string, change: Partial<PhotoItem>) =>
  items.map((item) => (item.key === key ? { ...item, ...change } : item));

export function photoListReducer(state: PhotoListState, action: PhotoAction): PhotoListState {
  switch (action.type) {
    case "add": {
      const room = Math.max(0, PHOTOS_MAX - state.items.length);
      return { items: [...state.items, ...action.items.slice(0, room)], leftOut: Math.max(0, action.items.length - room) };
    }
    case "progress":
      return { ...state, items: update(state.items, action.key, { progress: action.progress }) };
    case "uploaded":
      return { ...state, items: update(state.items, action.key, { url: action.url, progress: 1 }) };
    case "failed":
      return { ...state, items: update(state.items, action.key, { error: action.error }) };
    case "remove":
      return { items: state.items.filter((item) => item.key !== action.key), leftOut: 0 };
    case "move": {
      const from = state.items.findIndex((item) => item.key === action.key);
      const to = Math.min(Math.max(action.to, 0), state.items.length - 1);
      if (from < 0 || from === to) return state;
      const items = [...state.items];
      const [moved] = items.splice(from, 1);
      items.splice(to, 0, moved as PhotoItem);
      return { ...state, items };
    }
  }
}

/** The addresses to save, in order, once every photo is stored; otherwise why not. */
export function savedPhotoUrls(items: readonly PhotoItem[]): { urls: string[] } | { blocked: "uploading" | "failed" } {
  if (items.some((item) => photoState(item) === "failed")) return { blocked: "failed" };
  if (items.some((item) => photoState(item) === "uploading")) return { blocked: "uploading" };
  return { urls: items.map((item) => item.url as string) };
}

/** Whether the list to save differs from what the listing names: order counts, the main photo is the first. */
export function photosChanged(before: readonly string[] | undefined, after: readonly string[]): boolean {
  const previous = before ?? [];
  return previous.length !== after.length || previous.some((url, index) => url !== after[index]);
}

/** The image types the file chooser offers, and the only ones a drop or a paste takes. */
export const PHOTO_ACCEPT = "image/jpeg,image/png,image/webp,image/heic,.jpg,.jpeg,.png,.webp,.heic,.heif";
