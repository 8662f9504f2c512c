// The listing service as the suites about marketplace connections see it:
// a table of answers keyed by "METHOD /path", faked at fetch as every screen
// suite does. A request the table does not hold answers 404, as a service
// from before the connections does.

import { vi } from "vitest";

export type SentRequest = { method: string; path: string; body?: unknown };
export type Answer = (call: SentRequest) => Response | Promise<Response>;

export const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

export const unknownPath = () => json({ message: "Not found" }, 404);
export const unreachable = () => Promise.reject(new TypeError("Failed to fetch"));

/**
 * Stubs fetch with `routes`; `fallback` answers what they do not hold. The
 * calls are kept in order, bodies parsed, the /api base taken off.
 */
export function fakeSyncService(routes: Record<string, Answer>, fallback: Answer = unknownPath) {
  const calls: SentRequest[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init?: RequestInit) => {
      const call: SentRequest = { method: init?.method ?? "GET", path: String(url).replace(/^\/api/, "") };
      if (typeof init?.body === "string") call.body = JSON.parse(init.body);
      calls.push(call);
      const answer = routes[`${call.method} ${call.path}`] ?? fallback;
      return answer(call);
    }),
  );
  return {
    calls,
    /** The requests sent, as "METHOD /path". */
    sent: () => calls.map((call) => `${call.method} ${call.path}`),
    /** The requests other than reads. */
    changes: () => calls.filter((call) => call.method !== "GET"),
  };
}
