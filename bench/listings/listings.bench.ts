import { mkdirSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { test, type Page } from "@playwright/test";
import { firstList, instrument, stats } from "./page-marks";
import { repoRoot } from "../../tests/e2e/support/paths";
import { startService } from "../../tests/e2e/support/service";

// The Listings screen against the real service holding 10,000 listings, in
// Chromium: how long until the first list is on screen, and how long from a
// search keystroke to the frame that shows the narrowed list.
//
//   PW_BUILD_DIR=... PW_DIST_DIR=... npx playwright test -c bench/listings/playwright.config.ts
//
// Figures go to standard output and to $BENCH_OUT_DIR/results.json (default
// build-listings/bench).

const LISTINGS = Number(process.env.BENCH_LISTINGS ?? 10_000);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const LOADS = Number(process.env.BENCH_LOADS ?? 5);
const OUT_DIR = path.resolve(repoRoot, process.env.BENCH_OUT_DIR ?? "build-listings/bench");

async function typeRounds(page: Page, text: string, prefix = "") {
  const field = page.getByRole("textbox", { name: "Search listings" });
  await field.fill(prefix);
  await field.click();
  await page.evaluate(() => (window.__bench.keystrokes = []));
  for (let round = 0; round < ROUNDS; round++) {
    for (const key of text) {
      await page.keyboard.press(key);
      await page.waitForTimeout(60);
    }
    for (let i = 0; i < text.length; i++) {
      await page.keyboard.press("Backspace");
      await page.waitForTimeout(60);
    }
  }
  await page.waitForTimeout(200);
  return page.evaluate(() => window.__bench.keystrokes);
}

test(`Listings screen with ${LISTINGS} listings`, async ({ browser }) => {
  const service = await startService({ args: ["--demo-listings", String(LISTINGS)] });
  try {
    const context = await browser.newContext({ baseURL: service.origin, viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(instrument);

    const loads = [];
    for (let i = 0; i < LOADS; i++) loads.push(await firstList(page));
    const count = await page.locator("[data-slot=count-tile]").first().locator("p").nth(1).textContent();
    const drawnCards = await page.locator("[data-slot=listing-card]").count();

    // "sony" narrows 10,000 cards to a few hundred and back, letter by letter.
    const cards = await typeRounds(page, "sony");
    await page.getByRole("button", { name: "Table" }).click();
    await page.waitForTimeout(500);
    const drawnRows = await page.locator("tbody tr[data-index]").count();
    const table = await typeRounds(page, "sony");
    // The floor on this machine: keystrokes while the search already matches
    // nothing, so that no listing is drawn or removed.
    const idle = await typeRounds(page, "sony", "qqq");
    // The same floor in the card view with every card active, so that a beam
    // runs round each: "pwid" matches every listing, so no card changes.
    await page.getByRole("textbox", { name: "Search listings" }).fill("");
    await page.getByRole("button", { name: "Cards" }).click();
    await page.getByRole("button", { name: "Filters" }).click();
    await page.getByLabel("Status").selectOption("ACTIVE");
    await page.locator("[data-slot=border-beam]:not(.hidden)").first().waitFor({ timeout: 60_000 });
    await page.waitForTimeout(500);
    const beams = await page.locator("[data-slot=border-beam]:not(.hidden)").count();
    const idleWithBeams = await typeRounds(page, "pwid");

    const results = {
      listings: Number(count),
      drawnCards,
      drawnRows,
      answerBytes: loads[0].answerBytes,
      firstList: {
        answerToPaint: stats(loads.map((load) => load.answerToPaint)),
        bodyRead: stats(loads.map((load) => load.bodyRead)),
        parse: stats(loads.map((load) => load.parse)),
        parsedToPaint: stats(loads.map((load) => load.parsedToPaint)),
        navigationToPaint: stats(loads.map((load) => load.navigationToPaint)),
        commitToPaint: stats(loads.map((load) => load.commitToPaint)),
      },
      keystrokeToFrame: {
        cards: stats(cards),
        table: stats(table),
        nothingToRedraw: stats(idle),
        nothingToRedrawBeamsRunning: { beams, ...stats(idleWithBeams) },
      },
      loadAverage: loadavg().map((value) => Math.round(value * 10) / 10),
    };
    console.log(JSON.stringify(results, null, 2));
    mkdirSync(OUT_DIR, { recursive: true });
    writeFileSync(path.join(OUT_DIR, "results.json"), JSON.stringify(results, null, 2));
    await context.close();
  } finally {
    await service.stop();
  }
});
