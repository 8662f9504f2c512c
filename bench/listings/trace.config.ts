import { defineConfig } from "@playwright/test";
import base from "./playwright.config";

// Where a keystroke's time goes: a Chromium trace of the search typed in both
// views, summed by kind of work. Run like the measurement, with this config.
export default defineConfig({ ...base, testMatch: "*.trace.ts" });
