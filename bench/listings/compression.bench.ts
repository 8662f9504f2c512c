import { mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { expect, test, type BrowserContext, type Page } from "@playwright/test";
import { firstList, instrument, stats } from "./page-marks";
import { repoRoot } from "../../tests/e2e/support/paths";
import { startService } from "../../tests/e2e/support/service";

// The Listings screen's first list with the listings answer compressed
// (gzip, as Chromium asks for it) and not (the request says
// "Accept-Encoding: identity"), on loopback and on emulated links of
// 100 and 20 Mbit/s. Loads of the four kinds take turns, so that the
// machine's other work falls on each alike.
//
//   PW_BUILD_DIR=... PW_DIST_DIR=... npx playwright test -c bench/listings/playwright.config.ts compression
//
// Figures go to standard output and to $BENCH_OUT_DIR/compression.json
// (default build-listings/bench).

const LISTINGS = Number(process.env.BENCH_LISTINGS ?? 10_000);
const LOADS = Number(process.env.BENCH_LOADS ?? 7);
const OUT_DIR = path.resolve(repoRoot, process.env.BENCH_OUT_DIR ?? "build-listings/bench");

type Link = { name: string; megabitsPerSecond?: number; latencyMs?: number };
const LINKS: Link[] = [
  { name: "loopback" },
  { name: "100 Mbit/s, 2 ms", megabitsPerSecond: 100, latencyMs: 2 },
  { name: "20 Mbit/s, 10 ms", megabitsPerSecond: 20, latencyMs: 10 },
];

async function pageWith(context: BrowserContext, compressed: boolean, link: Link): Promise<Page> {
  const page = await context.newPage();
  await page.addInitScript(instrument);
  if (!compressed) await page.setExtraHTTPHeaders({ "Accept-Encoding": "identity" });
  if (link.megabitsPerSecond) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    const bytesPerSecond = (link.megabitsPerSecond * 1_000_000) / 8;
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false,
      latency: link.latencyMs ?? 0,
      downloadThroughput: bytesPerSecond,
      uploadThroughput: bytesPerSecond,
    });
  }
  return page;
}

test(`The first list of ${LISTINGS} listings, compressed and not`, async ({ browser }) => {
  const service = await startService({ args: ["--demo-listings", String(LISTINGS)] });
  try {
    const context = await browser.newContext({ baseURL: service.origin, viewport: { width: 1280, height: 800 } });
    const kinds = LINKS.flatMap((link) => [true, false].map((compressed) => ({ link, compressed })));
    const pages = await Promise.all(kinds.map((kind) => pageWith(context, kind.compressed, kind.link)));
    const loads = kinds.map(() => [] as Awaited<ReturnType<typeof firstList>>[]);
    for (let round = 0; round < LOADS; round++) {
      for (let i = 0; i < kinds.length; i++) {
        await pages[i].bringToFront();
        loads[i].push(await firstList(pages[i]));
      }
    }

    const results = {
      listings: LISTINGS,
      loads: LOADS,
      kinds: kinds.map((kind, i) => {
        const first = loads[i][0];
        // The answer really came the way this kind asks for.
        if (kind.compressed) expect(first.answerBytes).toBeLessThan(first.decodedBytes / 2);
        else expect(first.answerBytes).toBe(first.decodedBytes);
        return {
          link: kind.link.name,
          compressed: kind.compressed,
          answerBytes: first.answerBytes,
          decodedBytes: first.decodedBytes,
          answerTime: stats(loads[i].map((load) => load.answerTime)),
          answerToPaint: stats(loads[i].map((load) => load.answerToPaint)),
          navigationToPaint: stats(loads[i].map((load) => load.navigationToPaint)),
        };
      }),
      loadAverage: loadavg().map((value) => Math.round(value * 10) / 10),
    };
    console.log(JSON.stringify(results, null, 2));
    mkdirSync(OUT_DIR, { recursive: true });
    writeFileSync(path.join(OUT_DIR, "compression.json"), JSON.stringify(results, null, 2));
    await context.close();
  } finally {
    await service.stop();
  }
});
