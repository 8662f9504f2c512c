import { defineConfig } from "@playwright/test";
import listings from "../listings/playwright.config";

// As the Listings benches: one worker, one run, figures printed and saved.
export default defineConfig({ ...listings, testDir: ".", outputDir: "../../build-photos/bench/output" });
