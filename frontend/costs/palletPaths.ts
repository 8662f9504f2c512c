/** The details route of a pallet; the code is the seller's own text and may hold any character. */
export function palletDetailsPath(code: string): string {
  return `/pallets/${encodeURIComponent(code)}`;
}
