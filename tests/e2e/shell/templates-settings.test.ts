import { expect, test } from "@playwright/test";
import { connectEbay, POLL_SECONDS, startEbaySimulator, type EbaySimulator } from "../support/ebaySimulator";
import { useShellAgainstService } from "../support/shellAgainstService";
import type { Element } from "../support/webdriver";

// The page's confirmation dialogs in the test build, answered through WebKit's
// in-view dialogs (WebDriver's); tests/release answers the native ones.

// The service's eBay is the local simulator, so that a real connection can be
// made and let go of.
let simulator: EbaySimulator;
test.beforeAll(async () => {
  simulator = await startEbaySimulator();
});
test.afterAll(async () => {
  await simulator?.stop();
});

const live = useShellAgainstService(undefined, () => [
  "--marketplace-endpoint",
  `EBAY=${simulator.origin}`,
  "--poll-seconds",
  String(POLL_SECONDS),
]);

async function createTemplate(name: string): Promise<string> {
  const response = await fetch(`${live.service.origin}/api/templates`, {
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
  live.shell.execute<Element>(
    "return [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent.trim() === arguments[1]);",
    scope,
    label,
  );

const cardCount = (id: string) =>
  live.shell.execute<number>("return document.querySelectorAll(`[data-template-id='${arguments[0]}']`).length;", id);

test("deleting a template asks first (WebKit's dialog under automation)", async () => {
  const id = await createTemplate("Shell dialog check");
  await live.shell.navigate("/templates");
  await live.shell.waitFor(`return !!document.querySelector("[data-template-id='${id}']");`);
  const deleteButton = await buttonIn(`[data-template-id='${id}']`, "Delete");

  await live.shell.click(deleteButton);
  expect(await live.shell.waitForAlert()).toBe("Are you sure you want to delete this template?");
  await live.shell.dismissAlert();
  expect(await cardCount(id)).toBe(1);
  expect((await fetch(`${live.service.origin}/api/templates/${id}`)).status).toBe(200);

  await live.shell.click(deleteButton);
  expect(await live.shell.waitForAlert()).toBe("Are you sure you want to delete this template?");
  await live.shell.acceptAlert();
  await live.shell.waitFor(`return !document.querySelector("[data-template-id='${id}']");`);
  expect((await fetch(`${live.service.origin}/api/templates/${id}`)).status).toBe(404);
});

test("disconnecting a marketplace asks, and only a yes lets go of it", async () => {
  await connectEbay(live.service.origin);
  const ebayStatus = async () =>
    ((await (await fetch(`${live.service.origin}/api/connections`)).json()) as { marketplace: string; status: string }[]).find(
      (entry) => entry.marketplace === "EBAY",
    )?.status;
  await live.shell.navigate("/settings");
  await live.shell.waitFor("return document.querySelector('[data-testid=connection-EBAY]')?.dataset.status === 'CONNECTED';");
  const disconnect = await buttonIn("[data-testid=connection-EBAY]", "Disconnect");

  await live.shell.click(disconnect);
  expect(await live.shell.waitForAlert()).toBe("Disconnect from eBay?");
  await live.shell.dismissAlert();
  expect(await live.shell.text(await live.shell.find("[data-testid=connection-EBAY]"))).toContain("pw_sim_seller");
  expect(await ebayStatus()).toBe("CONNECTED");

  await live.shell.click(disconnect);
  expect(await live.shell.waitForAlert()).toBe("Disconnect from eBay?");
  await live.shell.acceptAlert();
  await live.shell.waitFor("return document.querySelector('[data-testid=connection-EBAY]')?.dataset.status === 'NOT_CONNECTED';");
  expect(await live.shell.text(await live.shell.find("[data-testid=connection-EBAY]"))).toContain("Not connected");
  expect(await ebayStatus()).toBe("NOT_CONNECTED");
});

test("settings saved in the shell reach the service", async () => {
  await live.shell.navigate("/settings");
  const inventorySync = "[role=switch][aria-label='Inventory Sync']";
  await live.shell.waitFor(`return document.querySelector("${inventorySync}")?.getAttribute("aria-checked") === "true";`);
  await live.shell.click(await live.shell.find(inventorySync));
  await live.shell.click(await buttonIn("header", "Save Changes"));
  await live.shell.waitFor("return [...document.querySelectorAll('header button')].some((b) => b.textContent.trim() === 'Saved!');");

  const stored = (await (await fetch(`${live.service.origin}/api/settings`)).json()) as { automation: { inventorySync: boolean } };
  expect(stored.automation.inventorySync).toBe(false);
  // Leave the store as the other checks expect it.
  stored.automation.inventorySync = true;
  const restored = await fetch(`${live.service.origin}/api/settings`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(stored),
  });
  expect(restored.status).toBe(200);
});
