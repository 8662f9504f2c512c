import { defineConfig } from "@playwright/test";

// Two suites: the browser build served by the real listing service, in
// Debian's Chromium; and the real desktop shell driven through WebDriver
// (tests/e2e/shell, run one at a time: each test owns a window). The tests
// tagged @screenshots only write pictures for docs/: screenshots.config.ts
// runs them, so that an ordinary run skips nothing.
export default defineConfig({
  outputDir: "output",
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  // A focused test left behind would silently drop every other test of the run.
  forbidOnly: true,
  grepInvert: /@screenshots/,
  projects: [
    {
      name: "browser",
      testDir: "browser",
      testMatch: "**/*.test.ts",
      use: {
        viewport: { width: 1280, height: 800 },
        screenshot: "only-on-failure",
        launchOptions: {
          executablePath: "/usr/bin/chromium",
          args: [
            "--no-sandbox",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
          ],
        },
      },
    },
    {
      name: "shell",
      testDir: "shell",
      testMatch: "**/*.test.ts",
      fullyParallel: false,
      workers: 1,
    },
  ],
  workers: 2,
});
