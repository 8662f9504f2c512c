import { defineConfig } from "@playwright/test";
import base from "./playwright.config";

// The screenshot writers of the browser suite (tests tagged @screenshots):
// they check nothing and write the pictures in docs/screenshots/.
//   npm run screenshots
export default defineConfig({
  ...base,
  grep: /@screenshots/,
  grepInvert: undefined,
  projects: base.projects?.filter((project) => project.name === "browser"),
});
