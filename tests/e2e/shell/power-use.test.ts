import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { expect, test } from "@playwright/test";
import Papa from "papaparse";
import { startService } from "../support/service";
import { useShellAgainstService } from "../support/shellAgainstService";

// The keyboard's commands as entries of the shell's Go menu, and CSV export
// and import through the desktop's file dialogs.
//
// WebDriver's own key actions go to the page alone and never meet GTK's
// accelerators, so the keys here are real ones: xdotool presses them on the
// X server, and they take the way a user's keys take through the window.

const dialogs = mkdtempSync(path.join(tmpdir(), "parcelwise-dialogs-"));
const answers = path.join(dialogs, "answer");
// The shell's own log (G_MESSAGES_DEBUG) says which downloads it refused.
const live = useShellAgainstService({ args: [`--file-dialog-answers=${answers}`], env: { G_MESSAGES_DEBUG: "parcelwise" } });

test.afterAll(() => rm(dialogs, { recursive: true, force: true }));

type Listing = Record<string, unknown> & { id: string; title: string };

let serial = 0;
const nextTag = () => `K${process.pid}x${++serial}`;

async function createListing(title: string, extra: Record<string, unknown> = {}): Promise<Listing> {
  const response = await fetch(`${live.service.origin}/api/listings`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ title, pwid: `PWID${nextTag()}`, marketplace: "MERCARI", condition: "LIKE_NEW", price: 100, format: "AUCTION", ...extra }),
  });
  expect(response.status).toBe(201);
  return (await response.json()) as Listing;
}

/** Presses keys on the X server, e.g. "ctrl+2", "Escape"; the pointer rests on the window, which therefore has the focus. */
async function press(...keys: string[]) {
  const rect = await live.shell.windowRect();
  execFileSync("xdotool", ["mousemove", String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2))]);
  execFileSync("xdotool", ["key", "--delay", "30", ...keys]);
}

async function typeText(text: string) {
  execFileSync("xdotool", ["type", "--delay", "30", text]);
}

/**
 * Records from here on every command the page carries out, and every Ctrl
 * key the page is offered: a key the window's accelerators took first would
 * never reach it.
 */
async function recordCommands() {
  await live.shell.waitFor("return typeof window.parcelwiseCommand === 'function';");
  await live.shell.execute(
    `window.__commands = []; window.__ctrlKeys = [];
     window.addEventListener('parcelwise:command', (e) => window.__commands.push(e.detail));
     window.addEventListener('keydown', (e) => { if (e.ctrlKey) window.__ctrlKeys.push(e.key.toLowerCase()); }, true);`,
  );
}
const commands = () => live.shell.execute<string[]>("return window.__commands;");
const ctrlKeysSeen = () => live.shell.execute<string[]>("return window.__ctrlKeys.filter((key) => key.length === 1);");
const dialogTitle = () => live.shell.execute<string | null>("return document.querySelector('[aria-modal=true] h2')?.textContent ?? null;");
const pathname = () => live.shell.execute<string>("return location.pathname;");

test("the Go menu's keys open the screens, a new listing, the search and the shortcut sheet, each once", async () => {
  await live.shell.navigate("/");
  await recordCommands();
  for (const [key, screen] of [
    ["ctrl+2", "/listings"],
    ["ctrl+3", "/templates"],
    ["ctrl+4", "/analytics"],
    ["ctrl+5", "/settings"],
    ["ctrl+1", "/"],
  ] as const) {
    await press(key);
    await live.shell.waitFor(`return location.pathname === ${JSON.stringify(screen)};`);
  }

  await press("ctrl+n");
  await live.shell.waitFor("return location.pathname === '/listings' && !!document.querySelector('[aria-modal=true]');");
  expect(await dialogTitle()).toBe("Create New Listing");
  await live.shell.click(await live.shell.find("[aria-modal=true] button[aria-label=Close]"));
  await live.shell.waitFor("return !document.querySelector('[aria-modal=true]');");

  await press("ctrl+f");
  await live.shell.waitFor("return document.activeElement?.hasAttribute('data-search-field');");

  // The page leaves Ctrl+? alone: only the menu's accelerator opens the sheet.
  await press("ctrl+question");
  await live.shell.waitFor("return document.querySelector('[aria-modal=true] h2')?.textContent === 'Keyboard Shortcuts';");
  await press("Escape");

  // The page acted on each of its keys, and the menu did not act on them a second time.
  expect(await commands()).toEqual([
    "go-listings",
    "go-templates",
    "go-analytics",
    "go-settings",
    "go-dashboard",
    "new-listing",
    "focus-search",
    "show-shortcuts",
  ]);
  expect(await ctrlKeysSeen()).toEqual(["2", "3", "4", "5", "1", "n", "f", "?"]);
});

test("keys typed into a text field stay in the field, and the menu's keys leave an open dialog alone", async () => {
  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-search-field]');");
  await recordCommands();
  await press("ctrl+f");
  await live.shell.waitFor("return document.activeElement?.hasAttribute('data-search-field');");

  await typeText("a/b?c");
  await live.shell.waitFor("return document.activeElement?.value === 'a/b?c';");
  await press("ctrl+a");
  await live.shell.waitFor(
    "const field = document.activeElement; return field.selectionStart === 0 && field.selectionEnd === field.value.length;",
  );
  await typeText("lamp");
  await live.shell.waitFor("return document.activeElement?.value === 'lamp';");
  expect(await commands()).toEqual(["focus-search"]);
  expect(await ctrlKeysSeen()).toEqual(["f", "a"]);

  // Half a listing typed: Ctrl+1 must not take the seller away from it.
  await press("ctrl+n");
  await live.shell.waitFor("return document.querySelector('[aria-modal=true] h2')?.textContent === 'Create New Listing';");
  await live.shell.execute("document.querySelector('[aria-modal=true] input').focus();");
  await typeText("Desk lamp");
  await press("ctrl+1", "ctrl+question");
  await typeText("!");
  await live.shell.waitFor("return document.activeElement?.value === 'Desk lamp!';");
  expect(await pathname()).toBe("/listings");
  expect(await dialogTitle()).toBe("Create New Listing");
  expect(await ctrlKeysSeen()).toEqual(["f", "a", "n", "1", "?"]);
});

test("an export saved through the save dialog (its answers simulated) holds the view, and imports into an empty store as the same listings", async () => {
  const tag = nextTag();
  const made = [
    await createListing(`${tag} "Quoted", with comma`, { description: "Line one\nLine two: Grüße 日本" }),
    await createListing(`${tag} Brass lamp`, { price: 12.5 }),
    await createListing(`=${tag} formula-like`),
  ];
  await live.shell.navigate("/listings");
  await live.shell.waitFor("return !!document.querySelector('[data-search-field]');");
  await live.shell.click(await live.shell.execute("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Table');"));
  await live.shell.type(await live.shell.find("[data-search-field]"), tag);
  await live.shell.waitFor("return document.querySelectorAll('tbody tr').length === 3;");
  const shownTitles = await live.shell.execute<string[]>(
    "return [...document.querySelectorAll('tbody tr td:first-child p:first-child')].map((p) => p.textContent);",
  );
  const exportButton = await live.shell.execute("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Export CSV');");

  // Cancelled: asked with the page's file name, and nothing written.
  const file = path.join(dialogs, "export.csv");
  await writeFile(answers, "");
  await live.shell.click(exportButton as never);
  await expect.poll(() => existsSync(answers)).toBe(false);
  expect(await readFile(`${answers}.asked`, "utf8")).toMatch(/^save listings-\d{4}-\d{2}-\d{2}\.csv\n$/);
  await rm(`${answers}.asked`);

  // A file the page makes under any other name is refused without asking.
  await writeFile(answers, `${path.join(dialogs, "never.exe")}\n`);
  await live.shell.execute(
    `const link = document.createElement("a");
     link.href = URL.createObjectURL(new Blob(["MZ"]));
     link.download = "update.exe";
     document.body.append(link);
     link.click();
     link.remove();`,
  );
  await expect.poll(() => /Refused download of blob:pwise:\/\/app\//.test(live.shell.log())).toBe(true);
  expect(existsSync(answers)).toBe(true);
  expect(existsSync(path.join(dialogs, "never.exe"))).toBe(false);

  // Saved where the dialog says, replacing what was there (the dialog asked first).
  await writeFile(file, "left from before");
  await writeFile(answers, `${file}\n`);
  await live.shell.click(exportButton as never);
  await expect.poll(async () => (await readFile(file, "utf8")).includes(tag), { timeout: 10_000 }).toBe(true);
  const text = await readFile(file, "utf8");
  const parsed = Papa.parse<string[]>(text.replace(/^\uFEFF/, ""), { skipEmptyLines: true });
  const [header, ...rows] = parsed.data;
  const stored = (await (await fetch(`${live.service.origin}/api/listings/${made[0].id}`)).json()) as Listing;
  for (const member of Object.keys(stored)) expect(header).toContain(member);
  expect(rows.map((row) => row[header.indexOf("id")])).toHaveLength(3);
  expect(rows.map((row) => row[header.indexOf("title")].replace(/^'/, ""))).toEqual(shownTitles);

  // The same file, chosen for an import into an empty store, gives the same listings back.
  await live.service.stop();
  live.service = await startService({ seed: "none", args: ["--port", new URL(live.service.origin).port] });
  await live.shell.navigate("/listings");
  await live.shell.waitFor("return document.body.textContent.includes('Import CSV') && !document.querySelector('[aria-label=\"Loading listings\"]');");
  await live.shell.click(await live.shell.execute("return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Import CSV');"));
  // WebKit answers the open dialog of a window under WebDriver itself, from the path given to the file field.
  await live.shell.type(await live.shell.find("#import-file"), file);
  await live.shell.waitFor("return document.querySelector('[aria-modal=true]')?.textContent.includes('3 rows; no problems found');");
  await live.shell.click(await live.shell.execute("return [...document.querySelectorAll('[aria-modal=true] button')].find((b) => b.textContent.trim() === 'Import 3 Listings');"));
  await live.shell.waitFor("return !document.querySelector('[aria-modal=true]');");

  const imported = (await (await fetch(`${live.service.origin}/api/listings`)).json()) as Listing[];
  const members = ["title", "pwid", "marketplace", "condition", "price", "format", "description"];
  const pick = (listing: Listing) => Object.fromEntries(members.map((member) => [member, listing[member]]));
  const byTitle = (a: Listing, b: Listing) => a.title.localeCompare(b.title);
  expect(imported.sort(byTitle).map(pick)).toEqual([...made].sort(byTitle).map(pick));
});
