import type { APIRequestContext, Page } from "@playwright/test";
import { expect, goOffline, test } from "../support/fixtures";
import { repoRoot } from "../support/paths";

type Template = { id: string; name: string; isActive: boolean };

let serial = 0;

/** A template of this test's own, so tests sharing the worker's store never meet. */
async function createTemplate(request: APIRequestContext, isActive = true): Promise<Template> {
  serial += 1;
  const response = await request.post("/api/templates", {
    data: {
      name: `Checked ${process.pid}-${serial} - Cameras`,
      marketplace: "SHOPIFY",
      titleTemplate: "{{brand}} {{model}} Camera",
      descriptionTemplate: "Tested {{model}}.\nShips fast.",
      defaultShippingPrice: 0,
      defaultHandlingTime: 0,
      isActive,
    },
  });
  expect(response.status()).toBe(201);
  return response.json();
}

const section = (page: Page, name: string) => page.getByRole("region", { name, exact: true });
const cards = (page: Page) => page.getByTestId("template-card");
const tile = (page: Page, id: string) => page.getByTestId(`count-${id}`);

async function openFor(page: Page, template: Template) {
  await page.goto("/templates");
  await page.getByRole("textbox", { name: "Search templates" }).fill(template.name);
  await expect(cards(page)).toHaveCount(1);
}

test.describe("templates against the service", () => {
  test("toggle saves the new state", async ({ page, request }) => {
    const template = await createTemplate(request);
    await openFor(page, template);
    await expect(section(page, "Active Templates")).toContainText(template.name);
    await expect(cards(page).first()).toContainText("Shipping: $0.00");
    await expect(cards(page).first()).toContainText("Handling: 0 days");

    await cards(page).getByRole("button", { name: "Deactivate" }).click();
    await expect(section(page, "Inactive Templates")).toContainText(template.name);
    await expect(section(page, "Active Templates")).toHaveCount(0);
    await expect(tile(page, "active")).toHaveText("0");
    await expect(tile(page, "inactive")).toHaveText("1");

    const stored = await (await request.get(`/api/templates/${template.id}`)).json();
    expect(stored.isActive).toBe(false);
    await expect(page.getByText("Service unavailable: showing sample data")).toHaveCount(0);
  });

  test("duplicate shows a copy until the next refresh", async ({ page, request }) => {
    const template = await createTemplate(request);
    await page.goto("/templates");
    await expect(tile(page, "total-templates")).not.toHaveText("0");
    const total = Number(await tile(page, "total-templates").textContent());
    await page.getByRole("textbox", { name: "Search templates" }).fill(template.name);

    const duplicate = cards(page).first().getByRole("button", { name: "Duplicate" });
    await duplicate.click();
    await duplicate.click();
    await expect(cards(page)).toHaveCount(3);
    await expect(cards(page).nth(1)).toHaveAttribute("data-template-id", `${template.id}-copy`);
    await expect(cards(page).nth(2)).toHaveAttribute("data-template-id", `${template.id}-copy-2`);
    await expect(cards(page).nth(1)).toContainText(`${template.name} (Copy)`);
    await expect(tile(page, "total-templates")).toHaveText(String(total + 2));

    await page.getByRole("button", { name: "Refresh templates" }).click();
    await expect(cards(page)).toHaveCount(1);
    await expect(tile(page, "total-templates")).toHaveText(String(total));
  });

  test("delete asks first; Cancel sends nothing, OK removes the template", async ({ page, request }) => {
    const template = await createTemplate(request, false);
    await openFor(page, template);
    const deletes: string[] = [];
    page.on("request", (r) => {
      if (r.method() === "DELETE") deletes.push(new URL(r.url()).pathname);
    });

    const questions: string[] = [];
    page.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await cards(page).getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => questions).toEqual(["Are you sure you want to delete this template?"]);
    await expect(cards(page)).toHaveCount(1);
    expect(deletes).toEqual([]);

    page.once("dialog", (dialog) => void dialog.accept());
    await cards(page).getByRole("button", { name: "Delete" }).click();
    await expect(page.getByText("No templates found")).toBeVisible();
    expect(deletes).toEqual([`/api/templates/${template.id}`]);
    expect((await request.get(`/api/templates/${template.id}`)).status()).toBe(404);
  });
});

test.describe("templates with the service stopped", () => {
  test("shows the samples, their counts and the notice", async ({ page }) => {
    await goOffline(page);
    await page.goto("/templates");
    await expect(page.getByText("Service unavailable: showing sample data")).toBeVisible();
    await expect(section(page, "Active Templates").getByRole("heading", { level: 3 })).toHaveText([
      "Electronics - Open Box",
      "Phones - Like New",
      "Audio Equipment",
    ]);
    await expect(section(page, "Inactive Templates").getByRole("heading", { level: 3 })).toHaveText([
      "Gaming Consoles - Auction",
    ]);
    await expect(tile(page, "total-templates")).toHaveText("4");
    await expect(tile(page, "active")).toHaveText("3");
    await expect(tile(page, "inactive")).toHaveText("1");
    // Sample 1's description is longer than the preview.
    await expect(cards(page).first().getByTestId("description-preview")).toHaveText(/It may show\.\.\.$/);
  });
});

// Pictures for the issue; run with PW_SCREENSHOTS=1 so ordinary runs leave the tree alone.
test.describe("templates screenshots", () => {
  test.skip(!process.env.PW_SCREENSHOTS, "screenshots only on request");

  for (const [mode, width, height] of [
    ["live", 1280, 800],
    ["live-narrow", 700, 900],
    ["offline", 1280, 800],
    ["offline-narrow", 700, 900],
  ] as const) {
    test(mode, async ({ page }) => {
      await page.setViewportSize({ width, height });
      if (mode.startsWith("offline")) await goOffline(page);
      await page.goto("/templates");
      await expect(cards(page).first()).toBeVisible();
      await page.mouse.move(width - 2, height - 2);
      await page.waitForTimeout(600);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-${mode}.png` });
    });
  }

  test("dialog", async ({ page }) => {
    await page.goto("/templates");
    await page.getByRole("button", { name: "New Template" }).click();
    await expect(page.getByRole("dialog")).toBeVisible();
    await page.waitForTimeout(600);
    await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-dialog.png` });
  });
});
