import { test } from "@playwright/test";
import { startService } from "../../tests/e2e/support/service";

// Where the first list's "reading the body" goes: the 4 MB listings answer
// fetched from the page six times each way, read as text (what the service
// client does), as bytes, and as JSON, timed against the resource timing of
// the same request. responseEnd is when the network side had the last byte;
// the gap after it is the body's way into the page.

const LISTINGS = Number(process.env.BENCH_LISTINGS ?? 10_000);

test(`reading the listings answer with ${LISTINGS} listings`, async ({ browser }) => {
  const service = await startService({ args: ["--demo-listings", String(LISTINGS)] });
  try {
    const context = await browser.newContext({ baseURL: service.origin });
    const page = await context.newPage();
    await page.goto("/settings");
    const rows = await page.evaluate(async () => {
      const found = [];
      for (let i = 0; i < 6; i++) {
        for (const how of ["text", "bytes", "json"]) {
          performance.clearResourceTimings();
          const start = performance.now();
          const response = await fetch("/api/listings", { cache: "no-store" });
          let read: number;
          let parsed: number;
          if (how === "text") {
            const body = await response.text();
            read = performance.now();
            JSON.parse(body);
            parsed = performance.now();
          } else if (how === "bytes") {
            const body = await response.arrayBuffer();
            read = performance.now();
            JSON.parse(new TextDecoder().decode(body));
            parsed = performance.now();
          } else {
            await response.json();
            read = parsed = performance.now();
          }
          await new Promise((resolve) => setTimeout(resolve, 50));
          const timing = performance.getEntriesByType("resource").at(-1) as PerformanceResourceTiming;
          found.push({
            how,
            bytes: timing.encodedBodySize,
            responseEnd: Math.round(timing.responseEnd - start),
            lastByteToRead: Math.round(read - timing.responseEnd),
            lastByteToParsed: Math.round(parsed - timing.responseEnd),
          });
        }
      }
      return found;
    });
    console.table(rows);
    await context.close();
  } finally {
    await service.stop();
  }
});
