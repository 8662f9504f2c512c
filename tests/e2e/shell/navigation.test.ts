import { expect, test } from "@playwright/test";
import { appOrigin, startShell, type ShellSession } from "../support/webdriver";

// Navigation in the real desktop shell. The pointer is moved by real WebDriver
// clicks: clicking the logo puts the pointer over the sidebar, clicking the
// main area takes it off again.

let shell: ShellSession;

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

async function clickOn(css: string) {
  await shell.click(await shell.find(css));
}

const railWidth = () =>
  shell.execute<number>(
    "return Math.round(document.querySelector('[data-testid=desktop-sidebar]').getBoundingClientRect().width);",
  );

const activeLinks = () =>
  shell.execute<string[]>(
    "return [...document.querySelectorAll('[data-testid=desktop-sidebar] a[aria-current=page]')].map((a) => a.getAttribute('aria-label'));",
  );

// Like waitFor, but a script that fails while the next document is loading is
// simply tried again.
async function waitAcrossLoad(body: string, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const done = await shell.execute<boolean>(body).catch(() => false);
    if (done) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for: ${body}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function waitForWidth(width: number) {
  await shell.waitFor(
    `return Math.round(document.querySelector('[data-testid=desktop-sidebar]').getBoundingClientRect().width) === ${width};`,
  );
}

test("starts on the Dashboard with the rail narrowing to 70 px, and widens under the pointer", async () => {
  await shell.setWindowRect({ width: 1280, height: 800 });
  await waitAcrossLoad("return !!document.querySelector('[data-testid=desktop-sidebar]')");
  expect(await shell.currentUrl()).toBe(`${appOrigin}/`);
  expect(await activeLinks()).toEqual(["Dashboard"]);
  await waitForWidth(70);
  expect(await railWidth()).toBe(70);

  await clickOn("[data-testid=desktop-sidebar] img[alt=Parcelwise]");
  await waitForWidth(300);
  const labelShown = await shell.execute<boolean>(
    "const label = [...document.querySelectorAll('[data-testid=desktop-sidebar] span')].find((s) => s.textContent === 'Listings');" +
      "return getComputedStyle(label).display !== 'none';",
  );
  expect(labelShown).toBe(true);

  await clickOn("main");
  await waitForWidth(70);
});

// The shell's window cannot be made narrower than 900 px, so the narrow layout is
// checked in a 700 px frame of the app inside the shell's own web view.
test("at 700 px wide the app shows the header bar, and its drawer stays open while navigating", async () => {
  await waitAcrossLoad("return !!document.querySelector('[data-testid=desktop-sidebar]')");
  await shell.execute(
    "const frame = document.createElement('iframe');" +
      "frame.id = 'narrow'; frame.src = '/';" +
      "frame.style.cssText = 'position:fixed;left:0;top:0;width:700px;height:700px;border:0;z-index:1000';" +
      "document.body.append(frame);",
  );
  const inFrame = (body: string) => `const doc = document.getElementById('narrow').contentDocument; ${body}`;
  await shell.waitFor(inFrame("return !!doc?.querySelector('[data-testid=mobile-header]');"));
  const layout = await shell.execute<{ width: number; header: number; rail: string }>(
    inFrame(
      "return { width: doc.defaultView.innerWidth," +
        " header: doc.querySelector('[data-testid=mobile-header]').getBoundingClientRect().height," +
        " rail: doc.defaultView.getComputedStyle(doc.querySelector('[data-testid=desktop-sidebar]')).display };",
    ),
  );
  expect(layout).toEqual({ width: 700, header: 40, rail: "none" });

  await shell.execute(inFrame("doc.querySelector('button[aria-label=\"Open navigation\"]').click();"));
  await shell.waitFor(inFrame("return doc.querySelector('[data-testid=mobile-drawer]')?.getBoundingClientRect().x === 0;"));

  await shell.execute(inFrame("doc.querySelector('[data-testid=mobile-drawer] a[href=\"/listings\"]').click();"));
  await shell.waitFor(inFrame("return doc.defaultView.location.pathname === '/listings';"));
  expect(await shell.execute(inFrame("return !!doc.querySelector('[data-testid=mobile-drawer]');"))).toBe(true);

  await shell.execute(inFrame("doc.querySelector('button[aria-label=\"Close navigation\"]').click();"));
  await shell.waitFor(inFrame("return !doc.querySelector('[data-testid=mobile-drawer]');"));
});

test("an unknown path ends at / and Back does not return to it", async () => {
  await shell.navigate("/settings");
  await shell.waitFor("return document.querySelector('[data-testid=desktop-sidebar] a[aria-current=page]')?.getAttribute('aria-label') === 'Settings'");

  await shell.navigate("/nothing");
  await shell.waitFor(
    "return location.pathname === '/' && document.querySelector('[data-testid=desktop-sidebar] a[aria-current=page]')?.getAttribute('aria-label') === 'Dashboard'",
  );
  expect(await activeLinks()).toEqual(["Dashboard"]);

  // Back crosses to the earlier document; start it after the script has answered.
  await shell.execute("setTimeout(() => history.back(), 0);");
  await waitAcrossLoad("return location.pathname === '/settings'");
});
