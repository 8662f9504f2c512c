/** The details route of a listing; the id is the service's and may hold any character. */
export function listingDetailsPath(id: string): string {
  return `/listings/${encodeURIComponent(id)}`;
}

/**
 * Whether an id taken from the address bar may go into a service path. The
 * service's paths take the id unescaped, so an id such as "../stats" or
 * "1/sold" would reach another operation; the service only makes ids of
 * letters, digits, "-" and "_".
 */
export function isServiceId(id: string | undefined): id is string {
  return id !== undefined && /^[A-Za-z0-9_-]{1,64}$/.test(id);
}
