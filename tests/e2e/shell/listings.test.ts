import { expect, test } from "@playwright/test";
import { useShellAgainstService } from "../support/shellAgainstService";
import type { Element } from "../support/webdriver";

// The listing actions' questions in the test build, where WebDriver answers them
// through WebKit's in-view dialogs; the native dialogs that the released
// program shows are answered with the keyboard in tests/release.

type Listing = { id: string; pwid: string; title: string };

// The shell writes its hand-overs to the system browser at information level.
const live = useShellAgainstService({ env: { G_MESSAGES_DEBUG: "parcelwise" } });
let serial = 0;

async function serviceCall(path: string, method = "GET", body?: unknown): Promise<Response> {
  return fetch(`${live.service.origin}/api${path}`, {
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

const cardCount = () => live.shell.execute<number>("return document.querySelectorAll('[data-slot=listing-card]').length;");

/** Opens the Listings screen narrowed to one listing. */
async function showOnly(listing: Listing) {
  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await live.shell.type(await live.shell.find("input[aria-label='Search listings']"), listing.pwid);
  await live.shell.waitFor(
    "const cards = document.querySelectorAll('[data-slot=listing-card]');" +
      `return cards.length === 1 && cards[0].textContent.includes(${JSON.stringify(listing.pwid)});`,
  );
}

/** Opens the listing's menu and chooses `entry`. */
async function choose(entry: string) {
  await live.shell.click(await live.shell.find("[data-slot=listing-card] button[aria-label='Listing actions']"));
  await live.shell.waitFor("return !!document.querySelector('[role=menu]');");
  const item = await live.shell.execute<Element>(
    "return [...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.trim() === arguments[0]);",
    entry,
  );
  await live.shell.click(item);
}

test("deleting a listing asks first (WebKit's dialog under automation)", async () => {
  const listing = await createListing(false);
  await showOnly(listing);

  await choose("Delete");
  expect(await live.shell.waitForAlert()).toBe("Are you sure you want to delete this listing?");
  await live.shell.dismissAlert();
  await live.shell.waitFor("return !document.querySelector('[role=menu]');");
  expect(await cardCount()).toBe(1);
  expect((await serviceCall(`/listings/${listing.id}`)).status).toBe(200);

  await choose("Delete");
  expect(await live.shell.waitForAlert()).toBe("Are you sure you want to delete this listing?");
  await live.shell.acceptAlert();
  await live.shell.waitFor("return document.body.textContent.includes('No listings found');");
  expect((await serviceCall(`/listings/${listing.id}`)).status).toBe(404);
});

test("marking a listing sold takes the price typed into the prompt (WebKit's dialog under automation)", async () => {
  const listing = await createListing(true);
  await showOnly(listing);

  await choose("Mark as Sold");
  expect(await live.shell.waitForAlert()).toBe("Enter sold price:");
  await live.shell.dismissAlert();
  expect(((await (await serviceCall(`/listings/${listing.id}`)).json()) as { status: string }).status).toBe("ACTIVE");

  await choose("Mark as Sold");
  expect(await live.shell.waitForAlert()).toBe("Enter sold price:");
  await live.shell.sendAlertText("230.5");
  await live.shell.acceptAlert();
  await live.shell.waitFor("return document.querySelector('[data-slot=status-badge]')?.textContent === 'Sold';");
  const stored = (await (await serviceCall(`/listings/${listing.id}`)).json()) as { status: string; soldPrice: number };
  expect(stored).toMatchObject({ status: "SOLD", soldPrice: 230.5 });
});

test("View on hands the marketplace page to the system browser", async () => {
  // Under automation the shell only logs the hand-over, so nothing leaves this machine.
  const listing = await createListing(false, "https://www.ebay.com/itm/123456789012");
  await showOnly(listing);
  await choose("View on eBay");
  await expect.poll(() => live.shell.log()).toContain("Opening in the system browser: https://www.ebay.com/itm/123456789012");
  expect(await live.shell.currentUrl()).toBe("pwise://app/listings");
  await live.shell.waitFor("return !document.querySelector('[role=menu]');");
});

test("rows glide in and out, and beams run, in the shell's web view", async () => {
  const kept = await createListing(true);
  await showOnly(kept);
  // The active listing's beam runs its lap as a browser animation.
  await live.shell.waitFor(
    "return document.querySelector('[data-slot=border-beam-light]')?.getAnimations()[0]?.playState === 'running';",
  );

  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await live.shell.click(
    await live.shell.execute<Element>("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Table');"),
  );
  // Every row enters: a slide on the spring's easing and a fade, both running.
  const entering = await live.shell.execute<string[]>(
    "return document.querySelector('tbody tr[data-index]').getAnimations().map((a) => a.effect.getTiming().easing.slice(0, 7));",
  );
  expect(entering.sort()).toEqual(["cubic-b", "linear("]);
  await live.shell.waitFor("const row = document.querySelector('tbody tr[data-index]'); return row.getAnimations().length === 0 && getComputedStyle(row).opacity === '1';");

  // Narrowed to one listing, the other rows leave and, once faded out, are dropped.
  await live.shell.type(await live.shell.find("input[aria-label='Search listings']"), kept.pwid);
  await live.shell.waitFor("return document.querySelectorAll('tbody tr:has(td)').length === 1;");
  expect(await live.shell.execute<string>("return document.querySelector('tbody tr[data-index]').textContent;")).toContain(kept.pwid);
});
