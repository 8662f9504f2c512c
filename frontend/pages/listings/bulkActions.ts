import { ApiError, listingsApi, type BatchAction, type BatchResult } from "../../api/client";
import type { Listing } from "../../api/records";

/** The service takes at most this many ids in one batch. */
export const BATCH_LIMIT = 1000;
/**
 * What the bulk bar sends at a time: a thousand listings then show their
 * progress in four steps, and each answer the screen applies stays small.
 */
export const PROGRESS_STEP = 250;

export type BulkPriceChange = { price: number } | { percent: number };

export type BulkRefusal = { id: string; message: string };

/** What one request of a bulk action changed: the screen applies it before the next is sent. */
export type BulkStep = {
  updated: Listing[];
  deletedIds: string[];
  refused: BulkRefusal[];
  /** Ids answered so far, of all. */
  done: number;
  total: number;
};

export type BulkOutcome = { succeeded: number; refused: BulkRefusal[] };

function isListing(value: unknown): value is Listing {
  return typeof value === "object" && value !== null && typeof (value as Listing).id === "string";
}

function reasonOf(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return "The service could not be reached";
}

/** Sorts one answer into what changed and what was refused; an id the answer leaves out counts as refused. */
function stepOf(action: BatchAction, ids: readonly string[], results: unknown): Omit<BulkStep, "done" | "total"> {
  const step: Omit<BulkStep, "done" | "total"> = { updated: [], deletedIds: [], refused: [] };
  const byId = new Map<string, BatchResult>();
  if (Array.isArray(results)) {
    for (const result of results as BatchResult[]) {
      if (result && typeof result.id === "string") byId.set(result.id, result);
    }
  }
  for (const id of ids) {
    const result = byId.get(id);
    if (!result) step.refused.push({ id, message: "The service did not answer for this listing" });
    else if (result.status !== 200) step.refused.push({ id, message: result.message || `Refused (${result.status})` });
    else if (action === "delete") step.deletedIds.push(id);
    else if (isListing(result.listing)) step.updated.push(result.listing);
    else step.refused.push({ id, message: "The service did not answer the updated listing" });
  }
  return step;
}

/**
 * Sends one action for every id, a batch of at most `stepSize` (and never more
 * than BATCH_LIMIT) at a time,
 * one after another so that each step's answer reaches the screen (and its
 * progress) before the next is sent. A batch that fails as a whole refuses
 * its ids with the reason and the rest still go.
 */
export async function runBulkAction(
  action: BatchAction,
  ids: readonly string[],
  onStep: (step: BulkStep) => void,
  price?: BulkPriceChange,
  stepSize = BATCH_LIMIT,
): Promise<BulkOutcome> {
  const size = Math.max(1, Math.min(stepSize, BATCH_LIMIT));
  const outcome: BulkOutcome = { succeeded: 0, refused: [] };
  for (let start = 0; start < ids.length; start += size) {
    const chunk = ids.slice(start, start + size);
    let step: Omit<BulkStep, "done" | "total">;
    try {
      const answer = await listingsApi.batch({ action, ids: chunk, ...price });
      step = stepOf(action, chunk, (answer as { results?: unknown }).results);
    } catch (error) {
      console.error("Failed to run the bulk action:", error);
      const message = error instanceof ApiError ? error.message : reasonOf(error);
      step = { updated: [], deletedIds: [], refused: chunk.map((id) => ({ id, message })) };
    }
    outcome.succeeded += step.updated.length + step.deletedIds.length;
    outcome.refused.push(...step.refused);
    onStep({ ...step, done: Math.min(start + chunk.length, ids.length), total: ids.length });
  }
  return outcome;
}

/** Reads the price field of the bulk bar: an amount ("12.50") or a change in percent ("-10%"). */
export function readPriceChange(text: string, mode: "amount" | "percent"): BulkPriceChange | { error: string } {
  const trimmed = text.trim().replace(/%$/, "").trim();
  if (!/^[-+]?(\d+(\.\d*)?|\.\d+)$/.test(trimmed)) {
    return { error: mode === "amount" ? "Enter a price such as 19.99" : "Enter a percentage such as -10" };
  }
  const value = Number(trimmed);
  if (mode === "amount") {
    if (value <= 0) return { error: "The price must be more than 0" };
    if (!/^\+?\d*(\.\d{0,2})?$/.test(trimmed)) return { error: "Use at most two decimals" };
    return { price: value };
  }
  if (value < -90 || value > 1000) return { error: "The change must be between -90% and 1000%" };
  return { percent: value };
}
