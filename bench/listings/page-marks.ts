import type { Page } from "@playwright/test";

// What the Listings screen benches measure inside the page: when the first
// list is on screen (and where its time went), and each keystroke's frame.

declare global {
  interface Window {
    __bench: {
      firstList?: { committed: number; painted: number };
      read?: number;
      parsed?: { start: number; end: number };
      keystrokes: number[];
    };
  }
}

/**
 * Marks taken inside the page. A frame is taken as shown once the animation
 * frame after the change has run and the task after it starts: by then the
 * browser has painted.
 */
export function instrument() {
  window.__bench = { keystrokes: [] };
  // When the service client has the whole answer as text, and how long it
  // takes to parse it: the part of the first list that is not drawing.
  const text = Response.prototype.text;
  Response.prototype.text = async function (this: Response) {
    const body = await text.call(this);
    if (body.length > 100_000) window.__bench.read = performance.now();
    return body;
  };
  const parse = JSON.parse;
  JSON.parse = function (body: string, reviver?: (key: string, value: unknown) => unknown) {
    const start = performance.now();
    const value = parse(body, reviver);
    if (body.length > 100_000) window.__bench.parsed = { start, end: performance.now() };
    return value;
  };
  const afterNextPaint = (done: () => void) => requestAnimationFrame(() => setTimeout(done, 0));
  const watch = new MutationObserver(() => {
    if (!document.querySelector("[data-slot=listing-card]")) return;
    watch.disconnect();
    const committed = performance.now();
    performance.mark("listings:first-list-committed");
    afterNextPaint(() => {
      performance.mark("listings:first-list-painted");
      window.__bench.firstList = { committed, painted: performance.now() };
    });
  });
  watch.observe(document, { subtree: true, childList: true });
  document.addEventListener(
    "keydown",
    (event) => {
      const start = event.timeStamp;
      afterNextPaint(() => {
        const measure = performance.measure("listings:keystroke-to-frame", { start, end: performance.now() });
        window.__bench.keystrokes.push(measure.duration);
      });
    },
    true,
  );
}

export function stats(values: number[]) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const round = (value: number) => Math.round(value * 10) / 10;
  return { n: sorted.length, median: round(at(0.5)), p95: round(at(0.95)), max: round(sorted[sorted.length - 1]) };
}

export async function firstList(page: Page) {
  await page.goto("/listings");
  await page.waitForFunction(() => window.__bench.firstList !== undefined, undefined, { timeout: 120_000 });
  return page.evaluate(() => {
    const load = performance
      .getEntriesByType("resource")
      .find((entry) => new URL(entry.name).pathname === "/api/listings") as PerformanceResourceTiming;
    const { committed, painted } = window.__bench.firstList!;
    const { read, parsed } = window.__bench;
    return {
      answerBytes: load.encodedBodySize,
      decodedBytes: load.decodedBodySize,
      // From the request sent to the answer's last byte.
      answerTime: load.responseEnd - load.requestStart,
      // From the last byte of the answer to the painted list.
      answerToPaint: painted - load.responseEnd,
      // Its parts: reading the body as text, parsing it, and the screen's own
      // work (counts, first render) up to the painted frame.
      bodyRead: read! - load.responseEnd,
      parse: parsed!.end - parsed!.start,
      parsedToPaint: painted - parsed!.end,
      navigationToPaint: painted,
      commitToPaint: painted - committed,
    };
  });
}
