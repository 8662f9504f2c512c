import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listing } from "../../api/records";
import { BATCH_LIMIT, readPriceChange, runBulkAction, type BulkStep } from "./bulkActions";

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const listing = (id: string): Listing => ({
  id,
  pwid: `PWID${id}`,
  marketplace: "EBAY",
  title: `Item ${id}`,
  price: 10,
  condition: "NEW",
  status: "ENDED",
});

let bodies: { action: string; ids: string[]; percent?: number }[];

beforeEach(() => {
  bodies = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function fakeBatch(answer: (ids: string[], call: number) => Response) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (_url: string, init: RequestInit) => {
      const body = JSON.parse(init.body as string);
      bodies.push(body);
      return answer(body.ids, bodies.length);
    }),
  );
}

describe("runBulkAction", () => {
  it("sends 2,500 ids as three batches of at most 1,000, one after another, with progress", async () => {
    fakeBatch((ids) => json({ results: ids.map((id) => ({ id, status: 200, listing: listing(id) })) }));
    const ids = Array.from({ length: 2500 }, (_, i) => String(i + 1));
    const steps: BulkStep[] = [];
    const outcome = await runBulkAction("end", ids, (step) => steps.push(step), { percent: -10 });
    expect(bodies.map((body) => body.ids.length)).toEqual([BATCH_LIMIT, BATCH_LIMIT, 500]);
    expect(bodies.flatMap((body) => body.ids)).toEqual(ids);
    expect(bodies.every((body) => body.action === "end" && body.percent === -10)).toBe(true);
    expect(steps.map((step) => [step.done, step.total])).toEqual([
      [1000, 2500],
      [2000, 2500],
      [2500, 2500],
    ]);
    expect(outcome).toEqual({ succeeded: 2500, refused: [] });
  });

  it("sends smaller steps when asked, never more than the service takes", async () => {
    fakeBatch((ids) => json({ results: ids.map((id) => ({ id, status: 200, listing: listing(id) })) }));
    const ids = Array.from({ length: 1000 }, (_, i) => String(i + 1));
    await runBulkAction("end", ids, () => {}, undefined, 250);
    await runBulkAction("end", ids.slice(0, 10), () => {}, undefined, 5000);
    expect(bodies.map((body) => body.ids.length)).toEqual([250, 250, 250, 250, 10]);
    expect(bodies.slice(0, 4).flatMap((body) => body.ids)).toEqual(ids);
  });

  it("keeps each listing's own answer: updated, deleted, refused with the service's reason, or missing", async () => {
    fakeBatch(() =>
      json({
        results: [
          { id: "1", status: 200, listing: { ...listing("1"), status: "ACTIVE" } },
          { id: "2", status: 409, message: "Only a DRAFT or ENDED listing can be published" },
          { id: "3", status: 404, message: "Listing not found" },
          { id: "4", status: 200 },
        ],
      }),
    );
    const steps: BulkStep[] = [];
    const outcome = await runBulkAction("publish", ["1", "2", "3", "4", "5"], (step) => steps.push(step));
    expect(steps[0].updated.map((item) => [item.id, item.status])).toEqual([["1", "ACTIVE"]]);
    expect(outcome.succeeded).toBe(1);
    expect(outcome.refused).toEqual([
      { id: "2", message: "Only a DRAFT or ENDED listing can be published" },
      { id: "3", message: "Listing not found" },
      { id: "4", message: "The service did not answer the updated listing" },
      { id: "5", message: "The service did not answer for this listing" },
    ]);
  });

  it("a delete reports the ids gone; a batch refused as a whole refuses its ids and the next batch still goes", async () => {
    fakeBatch((ids, call) =>
      call === 1 ? json({ message: "Too many ids" }, 400) : json({ results: ids.map((id) => ({ id, status: 200 })) }),
    );
    const ids = Array.from({ length: 1001 }, (_, i) => `id${i}`);
    const steps: BulkStep[] = [];
    const outcome = await runBulkAction("delete", ids, (step) => steps.push(step));
    expect(outcome.refused).toHaveLength(1000);
    expect(outcome.refused[0]).toEqual({ id: "id0", message: "Too many ids" });
    expect(steps[1].deletedIds).toEqual(["id1000"]);
    expect(outcome.succeeded).toBe(1);
  });
});

describe("readPriceChange", () => {
  it.each([
    ["19.99", "amount", { price: 19.99 }],
    [" 20 ", "amount", { price: 20 }],
    ["-10", "percent", { percent: -10 }],
    ["15%", "percent", { percent: 15 }],
    ["-90", "percent", { percent: -90 }],
    ["1000", "percent", { percent: 1000 }],
  ] as const)("%j as %s reads %o", (text, mode, expected) => {
    expect(readPriceChange(text, mode)).toEqual(expected);
  });

  it.each([
    ["", "amount"],
    ["abc", "amount"],
    ["0", "amount"],
    ["-5", "amount"],
    ["1.999", "amount"],
    ["12abc", "percent"],
    ["-91", "percent"],
    ["1001", "percent"],
    ["Infinity", "percent"],
  ] as const)("%j as %s is refused with a reason", (text, mode) => {
    expect(readPriceChange(text, mode)).toHaveProperty("error");
  });
});
