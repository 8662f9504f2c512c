import { chmod, mkdtemp, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { startService, type RunningService } from "../support/service";

// A service that asks for an access token, as one shared by a team does: the
// browser build shows its sign-in screen, refuses a wrong token and, with the
// right one, shows live data for the rest of the tab's session.

const TOKEN = "e2e0c1a9b8f74d6c95a3b2e1f0d9c8b7";

let scratch: string;
let service: RunningService;
test.beforeAll(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), "pw-sign-in-"));
  const tokenFile = path.join(scratch, "token");
  await writeFile(tokenFile, `${TOKEN}\n`);
  await chmod(tokenFile, 0o600);
  service = await startService({ args: ["--token-file", tokenFile] });
});
test.afterAll(async () => {
  await service.stop();
  await rm(scratch, { recursive: true, force: true });
});

test("signs in once with the access token and keeps it for the session", async ({ page }) => {
  const stats = await (
    await fetch(`${service.origin}/api/stats`, { headers: { Authorization: `Bearer ${TOKEN}` } })
  ).json();

  await page.goto(`${service.origin}/`);
  await expect(page.getByRole("heading", { name: /sign in to parcelwise/i })).toBeVisible();
  const field = page.getByLabel("Access token");
  await expect(field).toBeFocused();

  await field.fill("a-token-that-is-wrong-0123456789");
  await page.getByRole("button", { name: "Sign in" }).click();
  await expect(page.getByRole("alert")).toContainText("did not accept this token");

  await field.fill(TOKEN);
  await field.press("Enter");
  const total = page.getByTestId("stat-card").filter({ hasText: "Total Listings" });
  await expect(total).toContainText(String(stats.totalListings));
  await expect(page.getByLabel("Access token")).toHaveCount(0);

  // A reload of the same tab: no second sign-in.
  await page.reload();
  await expect(total).toContainText(String(stats.totalListings));
  await expect(page.getByLabel("Access token")).toHaveCount(0);
});
