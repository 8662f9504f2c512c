import { expect, test } from "@playwright/test";
import { chmod, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { shellServiceOrigin } from "../support/paths";
import { startService, type RunningService } from "../support/service";
import { startShell, type ShellSession } from "../support/webdriver";

// A service that asks for an access token: the shell reads the user's token
// from a private file in the configuration folder and the page sends it; a
// file that others may read is not used.

const TOKEN = "5e11c0ffee0a4b8c9d7e6f5a4b3c2d1e";
const NOTICE = "Service unavailable: showing sample data";
const servicePort = Number(new URL(shellServiceOrigin).port);

let scratch: string;
let service: RunningService;
let shell: ShellSession | undefined;

test.beforeEach(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), "pw-service-token-"));
  const serviceToken = path.join(scratch, "service-token");
  await writeFile(serviceToken, TOKEN);
  await chmod(serviceToken, 0o600);
  service = await startService({ args: ["--port", String(servicePort), "--token-file", serviceToken] });
});
test.afterEach(async ({}, testInfo) => {
  if (shell && testInfo.status !== testInfo.expectedStatus) {
    await shell.screenshot(testInfo.outputPath("shell.png")).catch(() => {});
    await testInfo.attach("shell log", { body: shell.log(), contentType: "text/plain" });
  }
  await shell?.quit().catch(() => {});
  shell = undefined;
  await service.stop();
  await rm(scratch, { recursive: true, force: true });
});

async function openShellWithToken(mode: number): Promise<ShellSession> {
  const config = path.join(scratch, "config");
  await mkdir(path.join(config, "parcelwise"), { recursive: true });
  const file = path.join(config, "parcelwise", "token");
  await writeFile(file, `${TOKEN}\n`);
  await chmod(file, mode);
  shell = await startShell({ env: { G_MESSAGES_DEBUG: "parcelwise", XDG_CONFIG_HOME: config } });
  return shell;
}

function totalListings(session: ShellSession) {
  return session.execute<string | undefined>(
    `const card = [...document.querySelectorAll('[data-testid=stat-card]')]
       .find((c) => c.querySelector('p')?.textContent === 'Total Listings');
     return card?.querySelectorAll('p')[1]?.textContent;`,
  );
}

test("the token in the user's configuration folder reaches the service", async () => {
  const stats = await (
    await fetch(`${shellServiceOrigin}/api/stats`, { headers: { Authorization: `Bearer ${TOKEN}` } })
  ).json();
  const session = await openShellWithToken(0o600);
  await expect.poll(() => totalListings(session)).toBe(String(stats.totalListings));
  expect(await session.execute("return document.body.innerText")).not.toContain(NOTICE);
  expect(session.log()).toContain("Requests to the service carry the token in");
  expect(session.log()).not.toContain(TOKEN);
});

test("a token file that others may read is not used", async () => {
  const session = await openShellWithToken(0o644);
  await expect.poll(() => session.execute("return document.body.innerText")).toContain(NOTICE);
  expect(session.log()).toContain("chmod 600");
  expect(session.log()).not.toContain(TOKEN);
  expect(await session.execute("return window.__DESKTOP_SHELL__.serviceToken")).toBeNull();
});
