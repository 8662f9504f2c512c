import type { Page } from "@playwright/test";
import { expect, goOffline, test } from "../support/fixtures";
import { settled } from "../support/settled";
import { repoRoot } from "../support/paths";

const summaryValue = (page: Page, caption: string) =>
  page.locator("p", { hasText: new RegExp(`^${caption}$`) }).locator("xpath=following-sibling::p[1]");

async function expectSummary(page: Page, connected: string, notifications: string, automation: string) {
  await expect(summaryValue(page, "Connected")).toHaveText(connected);
  await expect(summaryValue(page, "Notifications")).toHaveText(notifications);
  await expect(summaryValue(page, "Automation")).toHaveText(automation);
}

const DEFAULTS = {
  notifications: { newSale: true, priceChange: true, lowStock: false, dailyReport: true, weeklyReport: true },
  automation: { autoRelist: true, autoPriceReduction: false, crossPost: true, inventorySync: true },
};

// The tests of a worker share its service's store: each leaves the defaults behind.
test.afterEach(async ({ request }) => {
  expect((await request.put("/api/settings", { data: DEFAULTS })).status()).toBe(200);
});

const saveButton = (page: Page) => page.getByRole("button", { name: /^(Save Changes|Saving\.\.\.|Saved!)$/ });

// The worker's service keeps connections of its own: seven marketplaces, none connected.
const NONE_CONNECTED = "0 / 7";

test("switches move the counts, and coming back drops what was not saved", async ({ page }) => {
  await page.goto("/settings");
  await expectSummary(page, NONE_CONNECTED, "4 active", "3 enabled");

  await page.getByRole("switch", { name: "Low Stock Alerts" }).click();
  await page.getByRole("switch", { name: "Auto-Relist" }).click();
  await expect(page.getByRole("switch", { name: "Low Stock Alerts" })).toHaveAttribute("aria-checked", "true");
  await expectSummary(page, NONE_CONNECTED, "5 active", "2 enabled");

  await page.locator('a[href="/templates"]').first().click();
  await expect(page).toHaveURL(/\/templates$/);
  await page.locator('a[href="/settings"]').first().click();
  await expectSummary(page, NONE_CONNECTED, "4 active", "3 enabled");
  await expect(page.getByRole("switch", { name: "Low Stock Alerts" })).toHaveAttribute("aria-checked", "false");
  await expect(page.getByRole("switch", { name: "Auto-Relist" })).toHaveAttribute("aria-checked", "true");
});

test("saved settings survive a reload, and the service obeys the Inventory Sync switch", async ({ page, request }) => {
  await page.goto("/settings");
  await expectSummary(page, NONE_CONNECTED, "4 active", "3 enabled");
  await page.getByRole("switch", { name: "Low Stock Alerts" }).click();
  await page.getByRole("switch", { name: "Inventory Sync" }).click();

  const answered = page.waitForResponse((r) => r.request().method() === "PUT" && r.url().endsWith("/api/settings"));
  await saveButton(page).click();
  await expect(saveButton(page)).toHaveText(/^(Saving\.\.\.|Saved!)$/);
  expect((await answered).status()).toBe(200);
  await expect(saveButton(page)).toHaveText("Saved!");
  await expect(saveButton(page)).toHaveText("Save Changes", { timeout: 5000 });

  await page.reload();
  await expectSummary(page, NONE_CONNECTED, "5 active", "2 enabled");
  await expect(page.getByRole("switch", { name: "Low Stock Alerts" })).toHaveAttribute("aria-checked", "true");
  await expect(page.getByRole("switch", { name: "Inventory Sync" })).toHaveAttribute("aria-checked", "false");
  const stored = await (await request.get("/api/settings")).json();
  expect(stored).toEqual({
    notifications: { ...DEFAULTS.notifications, lowStock: true },
    automation: { ...DEFAULTS.automation, inventorySync: false },
  });
  await expect(page.getByText("Service unavailable: showing sample data")).toHaveCount(0);
});

test("a save that cannot reach the service says so and claims nothing (simulated)", async ({ page, request }) => {
  await page.goto("/settings");
  await expectSummary(page, NONE_CONNECTED, "4 active", "3 enabled");
  await page.route("**/api/settings", (route) =>
    route.request().method() === "PUT" ? route.abort("connectionrefused") : route.fallback(),
  );
  await page.getByRole("switch", { name: "Auto-Relist" }).click();
  await saveButton(page).click();

  const alert = page.getByRole("alert");
  await expect(alert).toContainText("Your settings were not saved");
  await expect(alert).toContainText("could not be reached");
  await expect(saveButton(page)).toHaveText("Save Changes");
  await expect(page.getByText("Saved!")).toHaveCount(0);
  // What the user set is still on the screen, and the store still holds the old value.
  await expect(page.getByRole("switch", { name: "Auto-Relist" })).toHaveAttribute("aria-checked", "false");
  expect((await (await request.get("/api/settings")).json()).automation.autoRelist).toBe(true);
});

test("shows the defaults and the notice when the service cannot be reached (simulated)", async ({ page }) => {
  await goOffline(page);
  await page.goto("/settings");
  await expect(page.getByText("Service unavailable: showing sample data")).toBeVisible();
  await expectSummary(page, "3 / 6", "4 active", "3 enabled");
});

test("the connection cards show what the service keeps: eBay to connect, the rest worked by hand", async ({ page }) => {
  await page.goto("/settings");
  const cards = page.locator("[data-testid^=connection-]");
  await expect(cards).toHaveCount(7);
  expect(await cards.evaluateAll((all) => all.map((card) => card.getAttribute("data-testid")))).toEqual(
    ["EBAY", "AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "SHOPIFY", "OTHER"].map((code) => `connection-${code}`),
  );
  const ebay = page.getByTestId("connection-EBAY");
  await expect(ebay).toHaveAttribute("data-status", "NOT_CONNECTED");
  await expect(ebay).toContainText("Not connected");
  await expect(ebay.getByRole("button", { name: "Connect" })).toBeVisible();
  for (const code of ["AMAZON", "WHATNOT", "MERCARI", "FACEBOOK", "OTHER"]) {
    const card = page.getByTestId(`connection-${code}`);
    await expect(card).toContainText("Worked by hand: what to do there shows as tasks in Activity");
    await expect(card.getByRole("button")).toHaveCount(0);
  }
  await expect(page.getByText("Service unavailable: showing sample data")).toHaveCount(0);

  await page.getByTestId("connection-MERCARI").getByRole("link", { name: "View tasks" }).click();
  await expect(page).toHaveURL(/\/activity$/);
  await expect(page.getByRole("heading", { level: 1, name: "Activity" })).toBeVisible();
});

test("without the service the sample connections show, and their Disconnect asks and only says what it would do (simulated)", async ({
  page,
}) => {
  await goOffline(page);
  await page.goto("/settings");
  await expect(page.getByText("Service unavailable: showing sample data")).toBeVisible();
  const logged: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "info") logged.push(message.text());
  });
  const ebay = page.getByTestId("connection-EBAY");

  for (const accept of [false, true]) {
    page.once("dialog", (dialog) => {
      expect(dialog.message()).toBe("Disconnect from eBay?");
      void (accept ? dialog.accept() : dialog.dismiss());
    });
    await ebay.getByRole("button", { name: "Disconnect" }).click();
  }
  await expect.poll(() => logged).toEqual(["Disconnect from: EBAY"]);
  await expect(ebay).toContainText("Last synced 2 hours ago");
  await expect(summaryValue(page, "Connected")).toHaveText("3 / 6");
});

test.describe("Data Management tiles", () => {
  for (const [width, sideBySide] of [
    [900, true],
    [767, false],
  ] as const) {
    test(`${sideBySide ? "stand side by side" : "stack"} at ${width} px`, async ({ page }) => {
      await page.setViewportSize({ width, height: 800 });
      await page.goto("/settings");
      // Measured once the screen has settled: at start the sidebar is still
      // narrowing and the cards are still entering.
      await expect
        .poll(async () => {
          const exportTile = await page.getByRole("button", { name: /Export All Data/ }).boundingBox();
          const syncTile = await page.getByRole("button", { name: /Sync All/ }).boundingBox();
          if (!exportTile || !syncTile) return "missing";
          if (sideBySide) {
            return Math.abs(syncTile.y - exportTile.y) < 0.5 && syncTile.x > exportTile.x + exportTile.width
              ? "side by side"
              : "not side by side";
          }
          return syncTile.y > exportTile.y + exportTile.height ? "stacked" : "not stacked";
        })
        .toBe(sideBySide ? "side by side" : "stacked");
    });
  }
});

test.describe("settings screenshots", { tag: "@screenshots" }, () => {
  for (const [name, width, height] of [
    ["wide", 1280, 800],
    ["narrow", 700, 900],
  ] as const) {
    test(name, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await page.goto("/settings");
      await page.mouse.move(width - 2, height - 2);
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/settings-${name}.png` });
      // The lower sections, scrolled into view inside the main area.
      await page.getByText("Data Management", { exact: true }).scrollIntoViewIfNeeded();
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/settings-${name}-lower.png` });
    });
  }

  for (const [size, width, height] of [
    ["1280", 1280, 800],
    ["900", 900, 800],
  ] as const) {
    test(`save error at ${size}`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await page.goto("/settings");
      await expect(page.getByRole("switch", { name: "Auto-Relist" })).toBeVisible();
      await page.route("**/api/settings", (route) =>
        route.request().method() === "PUT" ? route.abort("connectionrefused") : route.fallback(),
      );
      await page.getByRole("switch", { name: "Auto-Relist" }).click();
      await saveButton(page).click();
      await expect(page.getByRole("alert")).toBeVisible();
      await page.mouse.move(width - 2, height - 2);
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/settings-error-${size}.png` });
    });
  }

  test("data tiles at 900 px", async ({ page }) => {
    await page.setViewportSize({ width: 900, height: 700 });
    await page.goto("/settings");
    await page.mouse.move(898, 698);
    await page.getByText("Data Management", { exact: true }).scrollIntoViewIfNeeded();
    await settled(page);
    await page.screenshot({ path: `${repoRoot}/docs/screenshots/settings-900.png` });
  });
});
