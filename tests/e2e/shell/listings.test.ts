import { expect, test } from "@playwright/test";
import { shellServiceOrigin } from "../support/paths";
import { startService, type RunningService } from "../support/service";
import { startShell, type Element, type ShellSession } from "../support/webdriver";

// The listing actions' questions, answered through the real shell's dialogs.

type Listing = { id: string; pwid: string; title: string };

let service: RunningService;
let shell: ShellSession;
let serial = 0;

test.beforeAll(async () => {
  // The test build of the shell talks to this one origin.
  service = await startService({ args: ["--port", new URL(shellServiceOrigin).port] });
});
test.afterAll(async () => {
  await service?.stop();
});

test.beforeEach(async () => {
  // The shell writes its hand-overs to the system browser at information level.
  shell = await startShell({ env: { G_MESSAGES_DEBUG: "parcelwise" } });
});
test.afterEach(async ({}, testInfo) => {
  if (testInfo.status !== testInfo.expectedStatus) {
    await shell.screenshot(testInfo.outputPath("shell.png")).catch(() => {});
    await testInfo.attach("shell log", { body: shell.log(), contentType: "text/plain" });
  }
  await shell.quit();
});

async function serviceCall(path: string, method = "GET", body?: unknown): Promise<Response> {
  return fetch(`${service.origin}/api${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** A listing of this test's own, published when `active`. */
async function createListing(active: boolean, externalUrl?: string): Promise<Listing> {
  serial += 1;
  const tag = `${process.pid}s${serial}`;
  const response = await serviceCall("/listings", "POST", {
    title: `Shell check ${tag} Turntable`,
    pwid: `PWIDS${tag}`,
    marketplace: "EBAY",
    condition: "GOOD",
    price: 249,
    ...(externalUrl ? { externalUrl } : {}),
  });
  expect(response.status).toBe(201);
  const listing = (await response.json()) as Listing;
  if (active) expect((await serviceCall(`/listings/${listing.id}/publish`, "POST")).ok).toBe(true);
  return listing;
}

const cardCount = () => shell.execute<number>("return document.querySelectorAll('[data-slot=listing-card]').length;");

/** Opens the Listings screen narrowed to one listing. */
async function showOnly(listing: Listing) {
  await shell.navigate("/listings");
  await shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await shell.type(await shell.find("input[aria-label='Search listings']"), listing.pwid);
  await shell.waitFor(
    "const cards = document.querySelectorAll('[data-slot=listing-card]');" +
      `return cards.length === 1 && cards[0].textContent.includes(${JSON.stringify(listing.pwid)});`,
  );
}

/** Opens the listing's menu and chooses `entry`. */
async function choose(entry: string) {
  await shell.click(await shell.find("[data-slot=listing-card] button[aria-label='Listing actions']"));
  await shell.waitFor("return !!document.querySelector('[role=menu]');");
  const item = await shell.execute<Element>(
    "return [...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.trim() === arguments[0]);",
    entry,
  );
  await shell.click(item);
}

test("deleting a listing asks first in the shell's dialog", async () => {
  const listing = await createListing(false);
  await showOnly(listing);

  await choose("Delete");
  expect(await shell.waitForAlert()).toBe("Are you sure you want to delete this listing?");
  await shell.dismissAlert();
  await shell.waitFor("return !document.querySelector('[role=menu]');");
  expect(await cardCount()).toBe(1);
  expect((await serviceCall(`/listings/${listing.id}`)).status).toBe(200);

  await choose("Delete");
  expect(await shell.waitForAlert()).toBe("Are you sure you want to delete this listing?");
  await shell.acceptAlert();
  await shell.waitFor("return document.body.textContent.includes('No listings found');");
  expect((await serviceCall(`/listings/${listing.id}`)).status).toBe(404);
});

test("marking a listing sold takes the price typed into the shell's prompt", async () => {
  const listing = await createListing(true);
  await showOnly(listing);

  await choose("Mark as Sold");
  expect(await shell.waitForAlert()).toBe("Enter sold price:");
  await shell.dismissAlert();
  expect(((await (await serviceCall(`/listings/${listing.id}`)).json()) as { status: string }).status).toBe("ACTIVE");

  await choose("Mark as Sold");
  expect(await shell.waitForAlert()).toBe("Enter sold price:");
  await shell.sendAlertText("230.5");
  await shell.acceptAlert();
  await shell.waitFor("return document.querySelector('[data-slot=status-badge]')?.textContent === 'Sold';");
  const stored = (await (await serviceCall(`/listings/${listing.id}`)).json()) as { status: string; soldPrice: number };
  expect(stored).toMatchObject({ status: "SOLD", soldPrice: 230.5 });
});

test("View on hands the marketplace page to the system browser", async () => {
  // Under automation the shell only logs the hand-over, so nothing leaves this machine.
  const listing = await createListing(false, "https://www.ebay.com/itm/123456789012");
  await showOnly(listing);
  await choose("View on eBay");
  await expect.poll(() => shell.log()).toContain("Opening in the system browser: https://www.ebay.com/itm/123456789012");
  expect(await shell.currentUrl()).toBe("pwise://app/listings");
  await shell.waitFor("return !document.querySelector('[role=menu]');");
});

test("rows glide in and out, and beams run, in the shell's web view", async () => {
  const kept = await createListing(true);
  await showOnly(kept);
  // The active listing's beam runs its lap as a browser animation.
  await shell.waitFor(
    "return document.querySelector('[data-slot=border-beam-light]')?.getAnimations()[0]?.playState === 'running';",
  );

  await shell.navigate("/listings");
  await shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await shell.click(
    await shell.execute<Element>("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Table');"),
  );
  // Every row enters: a slide on the spring's easing and a fade, both running.
  const entering = await shell.execute<string[]>(
    "return document.querySelector('tbody tr[data-index]').getAnimations().map((a) => a.effect.getTiming().easing.slice(0, 7));",
  );
  expect(entering.sort()).toEqual(["cubic-b", "linear("]);
  await shell.waitFor("const row = document.querySelector('tbody tr[data-index]'); return row.getAnimations().length === 0 && getComputedStyle(row).opacity === '1';");

  // Narrowed to one listing, the other rows leave and, once faded out, are dropped.
  await shell.type(await shell.find("input[aria-label='Search listings']"), kept.pwid);
  await shell.waitFor("return document.querySelectorAll('tbody tr:has(td)').length === 1;");
  expect(await shell.execute<string>("return document.querySelector('tbody tr[data-index]').textContent;")).toContain(kept.pwid);
});
