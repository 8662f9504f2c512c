import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test, type Page } from "@playwright/test";
import { repoRoot } from "../../tests/e2e/support/paths";
import { startService } from "../../tests/e2e/support/service";

// A Chromium trace of "sony" typed and erased in the card view and the table
// view with 10,000 listings, summed by kind of work on the page's main thread
// (self time: a script's time excludes the style and layout it forced) and
// per other thread. The raw trace is kept for a closer look.

const LISTINGS = Number(process.env.BENCH_LISTINGS ?? 10_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const OUT_DIR = path.resolve(repoRoot, process.env.BENCH_OUT_DIR ?? "build-listings/bench");

type TraceEvent = { name: string; ph: string; ts: number; dur?: number; pid: number; tid: number; args?: { name?: string } };

/** Self time per event name on each thread, in ms. */
function summarise(events: TraceEvent[]) {
  const threads = new Map<string, string>();
  for (const event of events) {
    if (event.ph === "M" && event.name === "thread_name") threads.set(`${event.pid}:${event.tid}`, event.args?.name ?? "?");
  }
  const byThread = new Map<string, TraceEvent[]>();
  for (const event of events) {
    if (event.ph !== "X" || event.dur === undefined) continue;
    const key = `${event.pid}:${event.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key)!.push(event);
  }
  const result: Record<string, Record<string, number>> = {};
  for (const [key, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
    const self = new Map<string, number>();
    const stack: { end: number; name: string }[] = [];
    for (const event of list) {
      while (stack.length && stack[stack.length - 1].end <= event.ts) stack.pop();
      const parent = stack[stack.length - 1];
      if (parent) self.set(parent.name, (self.get(parent.name) ?? 0) - event.dur!);
      self.set(event.name, (self.get(event.name) ?? 0) + event.dur!);
      stack.push({ end: event.ts + event.dur!, name: event.name });
    }
    const thread = `${threads.get(key) ?? "?"} (${key})`;
    const entries = [...self].filter(([, us]) => us > 2000).sort((a, b) => b[1] - a[1]);
    if (entries.length) result[thread] = Object.fromEntries(entries.map(([name, us]) => [name, Math.round(us / 100) / 10]));
  }
  return result;
}

async function typeRounds(page: Page) {
  const field = page.getByRole("textbox", { name: "Search listings" });
  await field.click();
  let keys = 0;
  for (let round = 0; round < ROUNDS; round++) {
    for (const key of [..."sony", ..."ssss"]) {
      await page.keyboard.press(key === "s" && keys % 8 >= 4 ? "Backspace" : key);
      keys++;
      await page.waitForTimeout(80);
    }
  }
  return keys;
}

test(`keystroke trace with ${LISTINGS} listings`, async ({ browser }) => {
  const service = await startService({ args: ["--demo-listings", String(LISTINGS)] });
  try {
    const context = await browser.newContext({ baseURL: service.origin, viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto("/listings");
    await page.locator("[data-slot=listing-card]").first().waitFor({ timeout: 120_000 });
    await page.waitForTimeout(500);
    mkdirSync(OUT_DIR, { recursive: true });
    const summary: Record<string, unknown> = {};
    for (const view of ["Cards", "Table"]) {
      await page.getByRole("button", { name: view }).click();
      await page.waitForTimeout(500);
      await browser.startTracing(page, {
        categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing", "v8.execute"],
      });
      const keys = await typeRounds(page);
      const trace = await browser.stopTracing();
      writeFileSync(path.join(OUT_DIR, `keystroke-${view.toLowerCase()}.trace.json`), trace);
      const { traceEvents } = JSON.parse(trace.toString()) as { traceEvents: TraceEvent[] };
      summary[view] = { keystrokes: keys, selfTimeMs: summarise(traceEvents) };
    }
    console.log(JSON.stringify(summary, null, 2));
    writeFileSync(path.join(OUT_DIR, "keystroke-trace.json"), JSON.stringify(summary, null, 2));
    await context.close();
  } finally {
    await service.stop();
  }
});
