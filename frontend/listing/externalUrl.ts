/**
 * The address to offer under "View on", or null when there is none we are
 * willing to open. Only web pages qualify: a javascript:, file: or custom
 * scheme address from the service must never be opened from the app.
 */
export function webAddress(externalUrl: unknown): string | null {
  if (typeof externalUrl !== "string" || externalUrl.trim() === "") return null;
  let parsed: URL;
  try {
    parsed = new URL(externalUrl);
  } catch {
    return null;
  }
  return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : null;
}

