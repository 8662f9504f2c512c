// Where an <img> finds a listing's photo. A listing names a photo the service
// keeps by its path ("/photos/{id}"), which means nothing to the page until it
// is put under the service's base; any other address (an https image on a
// marketplace) is shown as it was given.

import { API_BASE_URL } from "./client";

/** The sizes the service keeps of a stored photo: 400 px, 1600 px, or as uploaded. */
export type PhotoSize = "thumb" | "display" | "original";

/** A stored photo's path: "/photos/" and the 64 lower-case hex digits of its SHA-256. */
export const STORED_PHOTO_PATH = /^\/photos\/[0-9a-f]{64}$/;

export function isStoredPhotoPath(address: string): boolean {
  return STORED_PHOTO_PATH.test(address);
}

/**
 * The full address of a photo at `size`. The display size is the service's
 * default, so it asks for none; a web address has only the one size it has.
 */
export function photoAddress(address: string, size: PhotoSize = "display"): string {
  if (!isStoredPhotoPath(address)) return address;
  const base = API_BASE_URL + address;
  return size === "display" ? base : `${base}?size=${size}`;
}
