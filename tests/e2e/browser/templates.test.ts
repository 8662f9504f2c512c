import type { APIRequestContext, Page } from "@playwright/test";
import { expect, goOffline, test } from "../support/fixtures";
import { settled } from "../support/settled";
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

  test("duplicate stores a copy that is still there after a refresh", async ({ page, request }) => {
    const template = await createTemplate(request);
    await openFor(page, template);

    await cards(page).first().getByRole("button", { name: "Duplicate" }).click();
    await expect(cards(page)).toHaveCount(2);
    const copy = cards(page).nth(1);
    await expect(copy).toContainText(`${template.name} (Copy)`);
    const copyId = await copy.getAttribute("data-template-id");
    expect(copyId).not.toBe(template.id);

    await page.reload();
    await page.getByRole("textbox", { name: "Search templates" }).fill(template.name);
    await expect(cards(page)).toHaveCount(2);
    const stored = await (await request.get(`/api/templates/${copyId}`)).json();
    expect(stored).toMatchObject({ name: `${template.name} (Copy)`, marketplace: "SHOPIFY", titleTemplate: "{{brand}} {{model}} Camera" });
  });

  test("a template created and then edited in the dialog is stored, and survives a refresh", async ({ page }) => {
    serial += 1;
    const name = `Created ${process.pid}-${serial} - Lenses`;
    await page.goto("/templates");
    await page.getByRole("button", { name: "New Template" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Template" });
    // The checks speak before anything is sent.
    await dialog.getByRole("button", { name: "Create Template" }).click();
    await expect(dialog.getByText("Enter a name for the template")).toBeVisible();
    await expect(dialog.getByText("Enter a title template")).toBeVisible();

    await dialog.getByLabel("Template Name").fill(name);
    await dialog.getByLabel("Marketplace").selectOption("AMAZON");
    await dialog.getByLabel("Title Template").fill("{{brand}} {{focal}}mm Lens");
    await dialog.getByLabel("Description Template").fill("A {{brand}} lens.\n{{notes}}");
    await dialog.getByLabel("Default Shipping Price").fill("5.5");
    await dialog.getByLabel("Handling Time (days)").fill("2");
    await dialog.getByRole("button", { name: "Create Template" }).click();
    await expect(dialog).toHaveCount(0);

    await page.reload();
    await page.getByRole("textbox", { name: "Search templates" }).fill(name);
    await expect(cards(page)).toHaveCount(1);
    await expect(cards(page)).toContainText("{{brand}} {{focal}}mm Lens");
    await expect(cards(page)).toContainText("Shipping: $5.50");

    await cards(page).getByRole("button", { name: "Edit" }).click();
    const editing = page.getByRole("dialog", { name: "Edit Template" });
    await expect(editing.getByLabel("Template Name")).toHaveValue(name);
    await expect(editing.getByLabel("Default Shipping Price")).toHaveValue("5.5");
    const patches: string[] = [];
    page.on("request", (r) => {
      if (r.method() === "PATCH") patches.push(r.postData() ?? "");
    });
    await editing.getByLabel("Default Shipping Price").fill("");
    await editing.getByLabel("Handling Time (days)").fill("3");
    await editing.getByRole("button", { name: "Save Changes" }).click();
    await expect(editing).toHaveCount(0);
    expect(patches.map((body) => JSON.parse(body))).toEqual([{ defaultShippingPrice: null, defaultHandlingTime: 3 }]);

    await page.reload();
    await page.getByRole("textbox", { name: "Search templates" }).fill(name);
    await expect(cards(page)).toContainText("Handling: 3 days");
    await expect(cards(page)).not.toContainText("Shipping:");
  });

  test("Use Template fills the new listing from the template's fields", async ({ page, request }) => {
    const template = await createTemplate(request);
    await openFor(page, template);
    await cards(page).getByRole("button", { name: "Use Template" }).click();
    const asking = page.getByRole("dialog", { name: `Use Template: ${template.name}` });
    await expect(asking.getByTestId("template-variables").getByRole("textbox")).toHaveCount(2);
    await asking.getByLabel("brand").fill("Canon");
    await asking.getByLabel("model").fill("EOS R6");
    await expect(asking.getByTestId("title-preview")).toHaveText("Canon EOS R6 Camera");
    await expect(asking.getByTestId("description-preview")).toHaveText("Tested EOS R6.\nShips fast.");
    await asking.getByRole("button", { name: "Continue" }).click();

    const listing = page.getByRole("dialog", { name: "Create New Listing" });
    await expect(listing.getByLabel("Title")).toHaveValue("Canon EOS R6 Camera");
    await expect(listing.getByLabel("Marketplace")).toHaveValue("SHOPIFY");
    await expect(listing.getByLabel("Description")).toHaveValue("Tested EOS R6.\nShips fast.");
    const pwid = `PWID${String(process.pid).padStart(9, "0").slice(-9)}`;
    await listing.getByLabel("Price").fill("1299");
    await listing.getByLabel("PWID").fill(pwid);
    await listing.getByRole("button", { name: "Create Listing" }).click();
    await expect(page.getByText("Listing created: Canon EOS R6 Camera")).toBeVisible();

    const stored = (await (await request.get(`/api/listings?pwid=${pwid}`)).json()) as Record<string, unknown>[];
    expect(stored.find((l) => l.title === "Canon EOS R6 Camera")).toMatchObject({
      marketplace: "SHOPIFY",
      price: 1299,
      description: "Tested EOS R6.\nShips fast.",
    });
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

test.describe("templates with the service unreachable (simulated)", () => {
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

// Pictures for docs/screenshots/, written only by `npm run screenshots` (screenshots.config.ts).
test.describe("templates screenshots", { tag: "@screenshots" }, () => {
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
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-${mode}.png` });
    });
  }

  test("dialog", async ({ page }) => {
    await page.goto("/templates");
    await page.getByRole("button", { name: "New Template" }).click();
    await expect(page.getByRole("dialog")).toBeVisible();
    await settled(page);
    await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-dialog.png` });
  });

  test("card", async ({ page }) => {
    await page.goto("/templates");
    const first = cards(page).first();
    await first.scrollIntoViewIfNeeded();
    await page.mouse.move(2, 2);
    await settled(page);
    await first.screenshot({ path: `${repoRoot}/docs/screenshots/templates-card.png` });
  });

  for (const [size, width, height] of [
    ["1280", 1280, 800],
    ["900", 900, 800],
  ] as const) {
    test(`edit and use dialogs at ${size}`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await page.goto("/templates");
      const audio = cards(page).filter({ hasText: "Audio Equipment" }).first();
      await audio.getByRole("button", { name: "Edit" }).click();
      const editing = page.getByRole("dialog", { name: "Edit Template" });
      await editing.getByLabel("Default Shipping Price").fill("-2");
      await editing.getByRole("button", { name: "Save Changes" }).click();
      await expect(editing.getByText("Enter an amount such as 4.99, 0 or more")).toBeVisible();
      await page.mouse.move(2, 2);
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-edit-${size}.png` });
      await editing.getByRole("button", { name: "Cancel" }).click();
      await expect(editing).toHaveCount(0);

      await audio.getByRole("button", { name: "Use Template" }).click();
      const asking = page.getByRole("dialog", { name: /^Use Template/ });
      await asking.getByLabel("brand").fill("Sony");
      await asking.getByLabel("model").fill("WH-1000XM5");
      await asking.getByLabel("condition", { exact: true }).fill("Like new");
      await page.mouse.move(2, 2);
      await settled(page);
      await page.screenshot({ path: `${repoRoot}/docs/screenshots/templates-use-${size}.png` });
    });
  }
});
