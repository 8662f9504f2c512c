import { expect, test } from "@playwright/test";
import { shellServiceOrigin } from "../support/paths";
import { startService, type RunningService } from "../support/service";
import { startShell, type Element, type ShellSession } from "../support/webdriver";

// The page's confirmation dialogs, answered through the real shell's dialogs.

let service: RunningService;
let shell: ShellSession;

test.beforeAll(async () => {
  // The test build of the shell talks to this one origin.
  service = await startService({ args: ["--port", new URL(shellServiceOrigin).port] });
});
test.afterAll(async () => {
  await service?.stop();
});

test.beforeEach(async () => {
  shell = await startShell();
});
test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus) {
    await shell.screenshot(testInfo.outputPath("shell.png")).catch(() => {});
    await testInfo.attach("shell log", { body: shell.log(), contentType: "text/plain" });
  }
  await shell.quit();
});

async function createTemplate(name: string): Promise<string> {
  const response = await fetch(`${service.origin}/api/templates`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      name,
      marketplace: "EBAY",
      titleTemplate: "{{brand}} {{model}}",
      descriptionTemplate: "Checked in the shell.",
      isActive: true,
    }),
  });
  expect(response.status).toBe(201);
  return ((await response.json()) as { id: string }).id;
}

/** The button of `scope` whose text is `label`. */
const buttonIn = (scope: string, label: string) =>
  shell.execute<Element>(
    "return [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]);",
    scope,
    label,
  );

const cardCount = (id: string) =>
  shell.execute<number>("return document.querySelectorAll(`[data-template-id='${arguments[0]}']`).length;", id);

test("deleting a template asks first in the shell's dialog", async () => {
  const id = await createTemplate("Shell dialog check");
  await shell.navigate("/templates");
  await shell.waitFor(`return !!document.querySelector("[data-template-id='${id}']");`);
  const deleteButton = await buttonIn(`[data-template-id='${id}']`, "Delete");

  await shell.click(deleteButton);
  expect(await shell.waitForAlert()).toBe("Are you sure you want to delete this template?");
  await shell.dismissAlert();
  expect(await cardCount(id)).toBe(1);
  expect((await fetch(`${service.origin}/api/templates/${id}`)).status).toBe(200);

  await shell.click(deleteButton);
  expect(await shell.waitForAlert()).toBe("Are you sure you want to delete this template?");
  await shell.acceptAlert();
  await shell.waitFor(`return !document.querySelector("[data-template-id='${id}']");`);
  expect((await fetch(`${service.origin}/api/templates/${id}`)).status).toBe(404);
});

test("disconnecting a marketplace asks, and the card stays connected", async () => {
  await shell.navigate("/settings");
  await shell.waitFor("return !!document.querySelector('[data-testid=connection-EBAY]');");
  const disconnect = await buttonIn("[data-testid=connection-EBAY]", "Disconnect");

  for (const answer of ["dismiss", "accept"] as const) {
    await shell.click(disconnect);
    expect(await shell.waitForAlert()).toBe("Disconnect from eBay?");
    await (answer === "accept" ? shell.acceptAlert() : shell.dismissAlert());
    const card = await shell.text(await shell.find("[data-testid=connection-EBAY]"));
    expect(card).toContain("Last synced 2 hours ago");
  }
});

test("settings saved in the shell reach the service", async () => {
  await shell.navigate("/settings");
  const inventorySync = "[role=switch][aria-label='Inventory Sync']";
  await shell.waitFor(`return document.querySelector("${inventorySync}")?.getAttribute("aria-checked") === "true";`);
  await shell.click(await shell.find(inventorySync));
  await shell.click(await buttonIn("header", "Save Changes"));
  await shell.waitFor("return [...document.querySelectorAll('header button')].some((b) => b.textContent.trim() === 'Saved!');");

  const stored = (await (await fetch(`${service.origin}/api/settings`)).json()) as { automation: { inventorySync: boolean } };
  expect(stored.automation.inventorySync).toBe(false);
  // Leave the store as the other checks expect it.
  stored.automation.inventorySync = true;
  const restored = await fetch(`${service.origin}/api/settings`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(stored),
  });
  expect(restored.status).toBe(200);
});
