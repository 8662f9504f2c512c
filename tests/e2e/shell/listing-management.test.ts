import { expect, test } from "@playwright/test";
import { useShellAgainstService } from "../support/shellAgainstService";
import type { Element } from "../support/webdriver";

// One item's whole round in the real shell: created through the dialog,
// cross-listed, its copies published, one listing sold, the others ended.

type Listing = { id: string; marketplace: string; status: string };

const live = useShellAgainstService();

const api = (path: string) => fetch(`${live.service.origin}/api${path}`, { headers: { "Content-Type": "application/json" } });

/** The cards on screen as "Marketplace:Status". */
const badges = () =>
  live.shell.execute<string[]>(
    "return [...document.querySelectorAll('[data-slot=listing-card]')].map((card) =>" +
      " card.querySelector('[data-slot=marketplace-badge]').textContent + ':' + card.querySelector('[data-slot=status-badge]').textContent).sort();",
  );

/** Clicks the first element matching `css` whose text is `text`. */
async function clickText(css: string, text: string) {
  const element = await live.shell.waitFor<Element>(
    `return [...document.querySelectorAll(${JSON.stringify(css)})].find((e) => e.textContent.trim() === ${JSON.stringify(text)} && !e.disabled);`,
  );
  await live.shell.click(element);
}

/** Opens the menu of the card on `marketplace` and chooses `entry`. */
async function choose(marketplace: string, entry: string, asks = false) {
  const button = await live.shell.waitFor<Element>(
    "return [...document.querySelectorAll('[data-slot=listing-card]')]" +
      `.find((card) => card.querySelector('[data-slot=marketplace-badge]').textContent === ${JSON.stringify(marketplace)})` +
      "?.querySelector(\"button[aria-label='Listing actions']\");",
  );
  await live.shell.click(button);
  await live.shell.waitFor("return !!document.querySelector('[role=menu]');");
  await clickText("[role=menuitem]", entry);
  // An entry that asks first keeps the menu until the question is answered.
  if (!asks) await live.shell.waitFor("return !document.querySelector('[role=menu]');");
}

const noticeText = () =>
  live.shell.execute<string[]>("return [...document.querySelectorAll('[data-slot=notice-stack] [role=status]')].map((n) => n.textContent);");

test("create, cross-list, publish the copies, sell one: the others end", async () => {
  const pwid = `PWIDW${process.pid}`;
  const title = `Shell round ${process.pid} Record Player`;

  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  await clickText("button", "New Listing");
  await live.shell.waitFor("return !!document.querySelector('[role=dialog]');");
  const field = (label: string) =>
    live.shell.execute<Element>(
      "const label = [...document.querySelectorAll('[role=dialog] label')].find((l) => l.textContent === arguments[0]);" +
        "return document.getElementById(label.htmlFor);",
      label,
    );
  await live.shell.type(await field("Title"), title);
  await live.shell.type(await field("Price"), "75");
  await live.shell.type(await field("PWID"), pwid);
  await clickText("[role=dialog] button", "Create Listing");
  await live.shell.waitFor("return !document.querySelector('[role=dialog]');");

  await live.shell.type(await live.shell.find("input[aria-label='Search listings']"), pwid);
  await live.shell.waitFor("return document.querySelectorAll('[data-slot=listing-card]').length === 1;");
  expect(await badges()).toEqual(["eBay:Draft"]);
  await choose("eBay", "Publish");
  await live.shell.waitFor("return document.querySelector('[data-slot=status-badge]').textContent === 'Active';");

  await choose("eBay", "List on Other Marketplaces");
  await live.shell.waitFor("return !!document.querySelector(\"[role=dialog] input[value='AMAZON']\");");
  expect(await live.shell.execute<boolean>("return document.querySelector(\"[role=dialog] input[value='EBAY']\").disabled;")).toBe(true);
  await live.shell.click(await live.shell.find("[role=dialog] input[value='AMAZON']"));
  await live.shell.click(await live.shell.find("[role=dialog] input[value='MERCARI']"));
  await clickText("[role=dialog] button", "Create Drafts");
  await live.shell.waitFor("return document.querySelectorAll('[data-slot=listing-card]').length === 3;");
  expect(await badges()).toEqual(["Amazon:Draft", "Mercari:Draft", "eBay:Active"]);
  expect(await noticeText()).toContain("Created 2 drafts on Amazon, Mercari.");

  await choose("Amazon", "Publish");
  await choose("Mercari", "Publish");
  await live.shell.waitFor("return [...document.querySelectorAll('[data-slot=status-badge]')].every((b) => b.textContent === 'Active');");

  await choose("Mercari", "Mark as Sold", true);
  expect(await live.shell.waitForAlert()).toBe("Enter sold price:");
  await live.shell.sendAlertText("70");
  await live.shell.acceptAlert();
  await live.shell.waitFor("return [...document.querySelectorAll('[data-slot=status-badge]')].filter((b) => b.textContent === 'Ended').length === 2;");
  expect(await badges()).toEqual(["Amazon:Ended", "Mercari:Sold", "eBay:Ended"]);
  await expect
    .poll(async () => (await noticeText()).find((text) => text.startsWith("Also ended")))
    .toMatch(/^Also ended 2 other listings of this item: (eBay, Amazon|Amazon, eBay)$/);

  const stored = (await (await api(`/listings?pwid=${pwid}`)).json()) as Listing[];
  expect(stored.map((listing) => `${listing.marketplace}:${listing.status}`).sort()).toEqual([
    "AMAZON:ENDED",
    "EBAY:ENDED",
    "MERCARI:SOLD",
  ]);
});
