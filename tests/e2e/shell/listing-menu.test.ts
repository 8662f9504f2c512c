import { expect, test } from "@playwright/test";
import { openMenuProblems } from "../support/openMenu";
import { useShellAgainstService } from "../support/shellAgainstService";
import type { Element } from "../support/webdriver";

// The listing menu near the bottom of the shell's 1280 x 800 window: every
// entry within reach, for the last row of cards and of the table, and Delete
// answered through WebKit's in-view dialog, as WebDriver drives it.

const live = useShellAgainstService();
let serial = 0;

async function serviceCall(path: string, method = "GET"): Promise<Response> {
  return fetch(`${live.service.origin}/api${path}`, { method, headers: { "Content-Type": "application/json" } });
}

/** Ten active listings (so their menus are the longest), found together by one search word. */
async function createTen(): Promise<{ word: string; idOf: Map<string, string> }> {
  serial += 1;
  const word = `Shellrow${process.pid}n${serial}`;
  const idOf = new Map<string, string>();
  for (let i = 0; i < 10; i++) {
    const created = await fetch(`${live.service.origin}/api/listings`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ title: `${word} Desk Fan ${i}`, pwid: `PWIDN${process.pid}n${serial}i${i}`, marketplace: "EBAY", condition: "GOOD", price: 40 + i }),
    });
    expect(created.status).toBe(201);
    const { id, title } = (await created.json()) as { id: string; title: string };
    expect((await serviceCall(`/listings/${id}/publish`, "POST")).ok).toBe(true);
    idOf.set(title, id);
  }
  return { word, idOf };
}

async function showTen(word: string, count: string) {
  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-slot=listing-card]');");
  expect(await live.shell.execute<number[]>("return [innerWidth, innerHeight];")).toEqual([1280, 800]);
  await live.shell.type(await live.shell.find("input[aria-label='Search listings']"), word);
  await live.shell.waitFor(`return ${count} === 10;`);
}

const cardCount = "document.querySelectorAll('[data-slot=listing-card]').length";

/** Scrolls the list to its end and opens the menu of the last card or row; answers its listing's title. */
async function openLastMenu(item: string, titleOf: string): Promise<string> {
  await live.shell.execute("const main = document.querySelector('main'); main.scrollTop = main.scrollHeight;");
  await live.shell.waitFor(`return !!document.querySelector(${JSON.stringify(item)});`);
  const button = await live.shell.execute<Element>(
    `return [...document.querySelectorAll(${JSON.stringify(item)})].at(-1).querySelector("button[aria-label='Listing actions']");`,
  );
  const title = await live.shell.execute<string>(
    `return [...document.querySelectorAll(${JSON.stringify(item)})].at(-1).querySelector(${JSON.stringify(titleOf)}).textContent;`,
  );
  await live.shell.click(button);
  await live.shell.waitFor("return document.querySelectorAll('[role=menuitem]').length === 7;");
  return title;
}

/** Waits until the open menu has nothing wrong with it, or fails naming what is. */
async function expectMenuInReach() {
  await expect.poll(() => live.shell.execute<string[]>(`return ${openMenuProblems};`)).toEqual([]);
}

/** Chooses Delete in the open menu and answers the shell's confirmation with OK. */
async function deleteThroughMenu() {
  const entry = await live.shell.execute<Element>(
    "return [...document.querySelectorAll('[role=menuitem]')].find((e) => e.textContent.trim() === 'Delete');",
  );
  await live.shell.click(entry);
  expect(await live.shell.waitForAlert()).toBe("Are you sure you want to delete this listing?");
  await live.shell.acceptAlert();
}


test("a card alone in the last row opens a menu wholly in reach, and Delete deletes", async () => {
  const { word, idOf } = await createTen();
  await showTen(word, cardCount);
  const title = await openLastMenu("[data-slot=listing-card]", "h3");
  await expectMenuInReach();
  await deleteThroughMenu();
  await live.shell.waitFor(`return ${cardCount} === 9;`);
  expect((await serviceCall(`/listings/${idOf.get(title)}`)).status).toBe(404);
});

test("the table's bottom row opens a menu wholly in reach, and Delete deletes", async () => {
  const { word, idOf } = await createTen();
  await showTen(word, cardCount);
  await live.shell.click(
    await live.shell.execute<Element>("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Table');"),
  );
  await live.shell.waitFor("return !!document.querySelector('tbody tr[data-index]');");
  // Only the rows near the view are drawn: the tenth appears at the end.
  const title = await openLastMenu("tbody tr[data-index='9']", "td:first-child p:first-child");
  await expectMenuInReach();
  await deleteThroughMenu();
  await live.shell.waitFor(
    `return !document.querySelector("tbody tr[data-index='9']") && !document.querySelector("tbody").textContent.includes(${JSON.stringify(title)});`,
  );
  expect((await serviceCall(`/listings/${idOf.get(title)}`)).status).toBe(404);
});
