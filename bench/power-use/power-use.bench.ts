import { mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { expect, test, type APIRequestContext, type Page } from "@playwright/test";
import { repoRoot } from "../../tests/e2e/support/paths";
import { startService } from "../../tests/e2e/support/service";

// Work in batches on the Listings screen against the real service holding
// 10,000 listings, in Chromium:
//   (a) select all 1,000 listings a search shows, then end them in bulk:
//       from the click on End to the frame that shows the last row ended;
//   (b) a 10,000-row CSV file: from the file chosen to its preview shown, and
//       from the click on Import to the imported listings shown.
// Meanwhile every task of the page's main thread over 50 ms is taken from
// the browser's performance timeline ("longtask"): none may pass 100 ms.
//
//   PW_BUILD_DIR=... PW_DIST_DIR=... npx playwright test -c bench/power-use/playwright.config.ts
//
// Figures go to standard output and to $BENCH_OUT_DIR/results.json (default
// build-power/bench).

const LISTINGS = Number(process.env.BENCH_LISTINGS ?? 10_000);
const BATCH = Number(process.env.BENCH_BATCH ?? 1_000);
const IMPORT_ROWS = Number(process.env.BENCH_IMPORT_ROWS ?? 10_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const OUT_DIR = path.resolve(repoRoot, process.env.BENCH_OUT_DIR ?? "build-power/bench");
const LONG_MS = 100;
// BENCH_PROFILE=1: a CPU profile of each phase, summed by function (self time), in the results.
const PROFILE = process.env.BENCH_PROFILE === "1";
// BENCH_TRACE=1: a Chromium trace of each phase, kept in $BENCH_OUT_DIR for a closer look.
const TRACE = process.env.BENCH_TRACE === "1";

type Task = { start: number; duration: number };

declare global {
  interface Window {
    __powerBench: { tasks: Task[]; clicks: number[]; changes: number[] };
  }
}

/** Runs in the page before its own scripts: the long tasks, and when the user clicked or chose a file. */
function instrument() {
  window.__powerBench = { tasks: [], clicks: [], changes: [] };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__powerBench.tasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask", buffered: true });
  document.addEventListener("click", (event) => window.__powerBench.clicks.push(event.timeStamp), true);
  document.addEventListener("change", (event) => window.__powerBench.changes.push(event.timeStamp), true);
}

/**
 * Resolves in the page once `done()` holds, with the time of the frame that
 * shows it: the animation frame after the change has run and the task after
 * it starts, by when the browser has painted. `done` is asked once a frame,
 * which costs the page next to nothing (a watch on every change of the
 * document would itself make long tasks).
 */
async function paintedWhen(page: Page, done: string): Promise<number> {
  return page.evaluate(
    (source) =>
      new Promise<number>((resolve) => {
        const holds = new Function(`return (${source})();`) as () => boolean;
        const check = () => {
          if (holds()) setTimeout(() => resolve(performance.now()), 0);
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      }),
    done,
  );
}

async function tasksBetween(page: Page, start: number, end: number) {
  const tasks = await page.evaluate(() => window.__powerBench.tasks);
  const inside = tasks.filter((task) => task.start + task.duration >= start && task.start <= end);
  return {
    over50: inside.length,
    over100: inside.filter((task) => task.duration > LONG_MS).length,
    longest: Math.round(Math.max(0, ...inside.map((task) => task.duration))),
  };
}

type ProfileNode = { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; hitCount?: number };

/** Starts a CPU profile of the page; the returned function stops it and gives the heaviest functions by self time. */
async function profile(page: Page, name: string): Promise<() => Promise<Record<string, number> | undefined>> {
  if (TRACE) {
    const browser = page.context().browser()!;
    await browser.startTracing(page, {
      categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing", "v8.execute", "v8"],
    });
    return async () => {
      writeFileSync(path.join(OUT_DIR, `${name}.trace.json`), await browser.stopTracing());
      return undefined;
    };
  }
  if (!PROFILE) return async () => undefined;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  return async () => {
    const { profile } = (await cdp.send("Profiler.stop")) as unknown as {
      profile: { nodes: ProfileNode[]; samples: number[]; timeDeltas: number[] };
    };
    const byNode = new Map<number, number>();
    profile.samples.forEach((id, index) => byNode.set(id, (byNode.get(id) ?? 0) + (profile.timeDeltas[index] ?? 0)));
    const byFunction = new Map<string, number>();
    for (const node of profile.nodes) {
      const { functionName, url, lineNumber } = node.callFrame;
      const key = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
      byFunction.set(key, (byFunction.get(key) ?? 0) + (byNode.get(node.id) ?? 0) / 1000);
    }
    await cdp.detach();
    return Object.fromEntries(
      [...byFunction].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([key, ms]) => [key, Math.round(ms)]),
    );
  };
}

const lastOf = (page: Page, what: "clicks" | "changes") => page.evaluate((key) => window.__powerBench[key].at(-1)!, what);

/** 1,000 active listings that one search finds among the demo set. */
async function batchOfActive(request: APIRequestContext, tag: string): Promise<void> {
  const rows = Array.from({ length: BATCH }, (_, index) => ({
    title: `${tag} lot ${index + 1}`,
    pwid: `PW${tag}${index + 1}`,
    marketplace: "EBAY",
    condition: "GOOD",
    price: 10 + (index % 90),
  }));
  const imported = await request.post("/api/listings/import", { data: { listings: rows } });
  expect(imported.status()).toBe(201);
  const { listings } = (await imported.json()) as { listings: { id: string }[] };
  const published = await request.post("/api/listings/batch", { data: { action: "publish", ids: listings.map((listing) => listing.id) } });
  expect(published.ok()).toBe(true);
}

function csvFile(rows: number): string {
  const lines = ["title,pwid,marketplace,condition,price,description"];
  for (let index = 1; index <= rows; index++) {
    lines.push(`"Imported ${index}, boxed",IMP${index},MERCARI,Like New,${(5 + (index % 200) + 0.99).toFixed(2)},"Row ${index}: ""as new"""`);
  }
  return lines.join("\n") + "\n";
}

async function bulkEnd(page: Page, tag: string) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0, { timeout: 60_000 });
  await page.getByRole("button", { name: "Table" }).click();
  await page.getByRole("textbox", { name: "Search listings" }).fill(tag);
  await expect(page.locator("tbody tr[data-index]").first()).toContainText(tag);
  await page.waitForTimeout(500);

  const bar = page.getByRole("region", { name: "Selected listings" });
  const selectedText = `${BATCH.toLocaleString("en-US")} selected`;
  const waitSelected = paintedWhen(
    page,
    `() => [...document.querySelectorAll("section[aria-label='Selected listings'] p")].some((p) => p.textContent === ${JSON.stringify(selectedText)})`,
  );
  const stopProfile = await profile(page, "bulk-end");
  await page.getByRole("checkbox", { name: "Select all visible listings" }).click();
  const selectedAt = await waitSelected;
  const selectClick = await lastOf(page, "clicks");
  await page.waitForTimeout(300);

  const doneText = `Ended ${BATCH.toLocaleString("en-US")} listings`;
  const waitEnded = paintedWhen(page, `() => document.body.textContent.includes(${JSON.stringify(doneText)})`);
  await bar.getByRole("button", { name: "End", exact: true }).click();
  const endedAt = await waitEnded;
  const endClick = await lastOf(page, "clicks");
  const cpu = await stopProfile();
  // Every row drawn shows its listing ended.
  const statuses = await page.locator("tbody tr[data-index] td:nth-child(3)").allTextContents();
  expect(statuses.length).toBeGreaterThan(0);
  expect(statuses.every((status) => status.includes("Ended"))).toBe(true);
  await page.waitForTimeout(500);
  return {
    selectAllClickToFrame: Math.round(selectedAt - selectClick),
    endClickToLastRowUpdated: Math.round(endedAt - endClick),
    tasks: await tasksBetween(page, selectClick, endedAt + 400),
    ...(cpu && { cpu }),
  };
}

async function importFile(page: Page, file: string, before: number) {
  await page.goto("/listings");
  await expect(page.getByRole("status", { name: "Loading listings" })).toHaveCount(0, { timeout: 60_000 });
  await page.waitForTimeout(500);
  await page.getByRole("button", { name: "Import CSV" }).click();
  const dialog = page.getByRole("dialog", { name: "Import Listings" });
  const previewText = `${IMPORT_ROWS.toLocaleString("en-US")} rows; no problems found`;
  const waitPreview = paintedWhen(page, `() => document.body.textContent.includes(${JSON.stringify(previewText)})`);
  const stopParseProfile = await profile(page, "import-parse");
  await dialog.getByLabel("CSV file").setInputFiles(file);
  const previewAt = await waitPreview;
  const chosen = await lastOf(page, "changes");
  const parseCpu = await stopParseProfile();
  await page.waitForTimeout(300);

  const total = String(before + IMPORT_ROWS);
  const waitShown = paintedWhen(
    page,
    `() => !document.querySelector("[role=dialog]") && document.querySelectorAll("[data-slot=count-tile] p")[1]?.textContent === ${JSON.stringify(total)} && document.querySelector("[data-slot=listing-card], tbody tr[data-index]") !== null`,
  );
  const stopImportProfile = await profile(page, "import-send");
  await dialog.getByRole("button", { name: `Import ${IMPORT_ROWS.toLocaleString("en-US")} Listings` }).click();
  const shownAt = await waitShown;
  const importClick = await lastOf(page, "clicks");
  const importCpu = await stopImportProfile();
  await page.waitForTimeout(500);
  return {
    fileChosenToPreview: Math.round(previewAt - chosen),
    importClickToRowsShown: Math.round(shownAt - importClick),
    fileChosenToRowsShownWithoutTheClick: Math.round(previewAt - chosen + (shownAt - importClick)),
    tasksParsing: await tasksBetween(page, chosen, previewAt),
    tasksImporting: await tasksBetween(page, importClick, shownAt + 400),
    ...(parseCpu && { parseCpu, importCpu }),
  };
}

function summary(values: number[]) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
}

test(`power use with ${LISTINGS} listings`, async ({ browser, playwright }) => {
  mkdirSync(OUT_DIR, { recursive: true });
  const file = path.join(OUT_DIR, `import-${IMPORT_ROWS}.csv`);
  writeFileSync(file, csvFile(IMPORT_ROWS));
  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    // The demo set and the batch together are LISTINGS listings.
    const service = await startService({ args: ["--demo-listings", String(LISTINGS - BATCH)] });
    try {
      const request = await playwright.request.newContext({ baseURL: service.origin });
      const tag = `Bench${round}x${Date.now().toString(36)}`;
      await batchOfActive(request, tag);
      const context = await browser.newContext({ baseURL: service.origin, viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.addInitScript(instrument);
      const bulk = await bulkEnd(page, tag);
      const imported = await importFile(page, file, LISTINGS);
      rounds.push({ bulk, imported, loadAverage: loadavg()[0] });
      console.log(JSON.stringify(rounds.at(-1)));
      await context.close();
      await request.dispose();
    } finally {
      await service.stop();
    }
  }
  const results = {
    listings: LISTINGS,
    batch: BATCH,
    importRows: IMPORT_ROWS,
    endClickToLastRowUpdated: summary(rounds.map((round) => round.bulk.endClickToLastRowUpdated)),
    selectAllClickToFrame: summary(rounds.map((round) => round.bulk.selectAllClickToFrame)),
    fileChosenToPreview: summary(rounds.map((round) => round.imported.fileChosenToPreview)),
    importClickToRowsShown: summary(rounds.map((round) => round.imported.importClickToRowsShown)),
    tasksOver100: {
      bulk: rounds.map((round) => round.bulk.tasks.over100),
      parsing: rounds.map((round) => round.imported.tasksParsing.over100),
      importing: rounds.map((round) => round.imported.tasksImporting.over100),
    },
    rounds,
  };
  console.log(JSON.stringify(results, null, 2));
  writeFileSync(path.join(OUT_DIR, "results.json"), JSON.stringify(results, null, 2));
});
