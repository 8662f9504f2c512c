import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { repoRoot } from "../../tests/e2e/support/paths";
import { startService } from "../../tests/e2e/support/service";

// A 12-megapixel JPEG chosen in Create Listing, from the choice to its
// stored thumbnail drawn in the dialog: the page reading the file, the
// upload, the service making and storing the three sizes, and the
// thumbnail's own request. Each photo is a different image.
//
//   PW_BUILD_DIR=... PW_DIST_DIR=... npx playwright test -c bench/photos/playwright.config.ts
//
// Figures go to standard output and to build-photos/bench/on-screen.json.

const PHOTOS = Number(process.env.BENCH_PHOTOS ?? 7);
const OUT_DIR = path.join(repoRoot, "build-photos/bench");

function makePhotos(): string[] {
  mkdirSync(OUT_DIR, { recursive: true });
  const maker = path.join(OUT_DIR, "make_photo");
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "vips-cpp"], { encoding: "utf8" }).trim().split(/\s+/);
  execFileSync("g++", ["-std=c++20", "-O2", path.join(repoRoot, "bench/photos/make_photo.cpp"), "-o", maker, ...flags]);
  return Array.from({ length: PHOTOS }, (_, i) => {
    const file = path.join(OUT_DIR, `on-screen-${i}.jpg`);
    execFileSync(maker, ["4000", "3000", String(500 + i), file]);
    return file;
  });
}

test(`A 12 MP photo from the choice to its thumbnail on screen, ${PHOTOS} times`, async ({ page }) => {
  const files = makePhotos();
  const service = await startService({ seed: "none" });
  try {
    await page.goto(`${service.origin}/listings`);
    const times: number[] = [];
    for (const file of files) {
      await page.getByRole("button", { name: "New Listing" }).click();
      const dialog = page.getByRole("dialog", { name: "Create New Listing" });
      const tile = dialog.getByTestId("photo-area").getByRole("listitem").first();
      const buffer = readFileSync(file);
      const started = Date.now();
      await dialog.getByLabel("Choose photos").setInputFiles({ name: path.basename(file), mimeType: "image/jpeg", buffer });
      await expect
        .poll(() => tile.locator("img").evaluate((image: HTMLImageElement) => image.src.includes("/photos/") && image.complete && image.naturalWidth > 0), {
          intervals: [5],
          timeout: 30_000,
        })
        .toBe(true);
      times.push(Date.now() - started);
      await dialog.getByRole("button", { name: "Cancel" }).click();
      await expect(page.getByRole("dialog")).toHaveCount(0);
    }
    const sorted = [...times].sort((a, b) => a - b);
    const figures = {
      at: new Date().toISOString(),
      load: loadavg()[0],
      photos: times.length,
      msMedian: sorted[Math.floor(sorted.length / 2)],
      msSlowest: sorted[sorted.length - 1],
      ms: times,
    };
    console.log(JSON.stringify(figures));
    writeFileSync(path.join(OUT_DIR, "on-screen.json"), JSON.stringify(figures, null, 2));
  } finally {
    await service.stop();
  }
});
