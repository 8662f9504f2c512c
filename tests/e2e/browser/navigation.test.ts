import type { Page } from "@playwright/test";
import { expect, test } from "../support/fixtures";

const desktopSidebar = (page: Page) => page.getByTestId("desktop-sidebar");
const sidebarWidth = (page: Page) =>
  desktopSidebar(page).evaluate((element) => Math.round(element.getBoundingClientRect().width));

test.describe("navigation", () => {
  test("starts on the Dashboard with the wide sidebar narrowing to a rail, which widens under the pointer", async ({ page }) => {
    // Sample the rail's width on every frame from the first one on.
    await page.addInitScript(() => {
      const samples: [number, number][] = [];
      Object.assign(window, { sidebarSamples: samples });
      const sample = (time: number) => {
        const rail = document.querySelector("[data-testid=desktop-sidebar]");
        const width = rail ? Math.round(rail.getBoundingClientRect().width) : undefined;
        if (width !== undefined) samples.push([time, width]);
        // Until the rail has arrived (a slow, loaded machine may take many frames).
        if (width !== 70 && samples.length < 2000) requestAnimationFrame(sample);
      };
      requestAnimationFrame(sample);
    });
    await page.goto("/");
    const sidebar = desktopSidebar(page);
    await expect(sidebar.getByRole("link", { name: "Dashboard" })).toHaveAttribute("aria-current", "page");
    await expect(page.getByTestId("mobile-header")).toBeHidden();

    await expect.poll(() => sidebarWidth(page)).toBe(70);
    const samples = await page.evaluate(() => (window as unknown as { sidebarSamples: [number, number][] }).sidebarSamples);
    expect(samples[0][1]).toBe(300);
    const leaving = samples.find(([, width]) => width < 300)!;
    const arriving = samples.find(([, width]) => width === 70)!;
    // Animated, not jumped. No upper bound: the animation clock slows down with
    // late frames, and these machines are shared.
    expect(arriving[0] - leaving[0]).toBeGreaterThan(150);
    await expect(sidebar.getByText("Listings", { exact: true })).toBeHidden();
    await expect(sidebar.getByText("Fernhollow")).toBeHidden();
    await expect(sidebar.getByTestId("logo-name")).toHaveCSS("opacity", "0");
    await expect(sidebar.getByRole("img", { name: "Parcelwise" })).toBeVisible();

    await sidebar.hover();
    await expect.poll(() => sidebarWidth(page)).toBe(300);
    for (const label of ["Dashboard", "Listings", "Pallets", "Templates", "Analytics", "Activity", "Settings", "Logout", "Fernhollow"]) {
      await expect(sidebar.getByText(label, { exact: true })).toBeVisible();
    }

    // The sidebar is part of the row: the main area gives way instead of being covered.
    const mainLeft = await page.locator("main").evaluate((element) => element.getBoundingClientRect().left);
    expect(Math.round(mainLeft)).toBe(300);

    await page.mouse.move(900, 400);
    await expect.poll(() => sidebarWidth(page)).toBe(70);
  });

  test("a narrow window shows the header bar and a drawer that stays open while navigating", async ({ page }) => {
    await page.setViewportSize({ width: 700, height: 800 });
    await page.goto("/");
    await expect(desktopSidebar(page)).toBeHidden();
    const header = page.getByTestId("mobile-header");
    await expect(header).toBeVisible();
    expect((await header.boundingBox())?.height).toBe(40);

    await page.getByRole("button", { name: "Open navigation" }).click();
    const drawer = page.getByTestId("mobile-drawer");
    await expect(drawer).toBeVisible();
    await expect.poll(async () => (await drawer.boundingBox())?.x).toBe(0);

    await drawer.getByRole("link", { name: "Listings" }).click();
    await expect(page).toHaveURL(/\/listings$/);
    await expect(drawer).toBeVisible();
    await expect(drawer.getByRole("link", { name: "Listings" })).toHaveAttribute("aria-current", "page");

    await drawer.getByRole("button", { name: "Close navigation" }).click();
    await expect(drawer).toHaveCount(0);
  });

  test("an unknown path ends at / and Back skips it", async ({ page }) => {
    await page.goto("/settings");
    await expect(desktopSidebar(page).getByRole("link", { name: "Settings" })).toHaveAttribute("aria-current", "page");

    await page.goto("/nothing");
    await expect(page).toHaveURL(/\/$/);
    await expect(desktopSidebar(page).getByRole("link", { name: "Dashboard" })).toHaveAttribute("aria-current", "page");

    await page.goBack();
    await expect(page).toHaveURL(/\/settings$/);
  });

  test("a link to the screen already shown adds no history entry", async ({ page }) => {
    await page.goto("/listings");
    const entries = await page.evaluate(() => history.length);
    await desktopSidebar(page).getByRole("link", { name: "Listings" }).click();
    await desktopSidebar(page).getByRole("link", { name: "Listings" }).click();
    expect(await page.evaluate(() => history.length)).toBe(entries);

    await desktopSidebar(page).getByRole("link", { name: "Analytics" }).click();
    await expect(page).toHaveURL(/\/analytics$/);
    expect(await page.evaluate(() => history.length)).toBe(entries + 1);
  });
});
