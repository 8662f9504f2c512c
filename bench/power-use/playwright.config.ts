import { defineConfig } from "@playwright/test";

// A measurement, not a test: one worker, one run, figures printed and saved.
export default defineConfig({
  testDir: ".",
  testMatch: "*.bench.ts",
  outputDir: process.env.BENCH_OUT_DIR ? `${process.env.BENCH_OUT_DIR}/output` : "../../build-power/bench/output",
  timeout: 1_200_000,
  workers: 1,
  reporter: [["list"]],
  use: {
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    },
  },
});
