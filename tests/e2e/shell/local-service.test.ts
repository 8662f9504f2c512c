import { expect, test } from "@playwright/test";
import { existsSync, readFileSync } from "node:fs";
import { chmod, copyFile, mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { get } from "node:http";
import { connect } from "node:net";
import os from "node:os";
import path from "node:path";
import { serviceBinary, shellBinary, shellServiceOrigin } from "../support/paths";
import { startService } from "../support/service";
import { startShell, type ShellSession } from "../support/webdriver";

// The shell starts the listing service itself when nothing answers at its
// origin, and stops it again; a service that was already running is used and
// left alone. The test build only looks beside its own executable, so each
// test lays the two programs out side by side as an installation does.

const NOTICE = "Service unavailable: showing sample data";
const servicePort = Number(new URL(shellServiceOrigin).port);

let scratch: string;
let shell: ShellSession | undefined;

test.beforeEach(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), "pw-local-service-"));
  await mkdir(path.join(scratch, "bin"));
  await copyFile(shellBinary, path.join(scratch, "bin", "parcelwise"));
  await copyFile(serviceBinary, path.join(scratch, "bin", "parcelwise-service"));
});
test.afterEach(async ({}, testInfo) => {
  if (shell && testInfo.status !== testInfo.expectedStatus) {
    await shell.screenshot(testInfo.outputPath("shell.png")).catch(() => {});
    await testInfo.attach("shell log", { body: shell.log(), contentType: "text/plain" });
  }
  await shell?.quit().catch(() => {});
  shell = undefined;
  await rm(scratch, { recursive: true, force: true });
});

function portAnswers(): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(servicePort, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

/**
 * A GET on a connection of its own: a pooled keep-alive connection could
 * still reach a stopping service that has already given up its port.
 */
function getJson<T>(url: string): Promise<T> {
  return new Promise((resolve, reject) => {
    get(url, { agent: false }, (response) => {
      let body = "";
      response.setEncoding("utf8");
      response.on("data", (chunk: string) => (body += chunk));
      response.on("end", () => {
        if (response.statusCode !== 200) reject(new Error(`${url}: ${response.statusCode} ${body}`));
        else resolve(JSON.parse(body) as T);
      });
    }).once("error", reject);
  });
}

/** True while the process exists and is not a zombie waiting to be reaped. */
function processRuns(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

async function openShell(env: Record<string, string>): Promise<ShellSession> {
  shell = await startShell({
    binary: path.join(scratch, "bin", "parcelwise"),
    env: { G_MESSAGES_DEBUG: "parcelwise", ...env },
  });
  return shell;
}

/** The Dashboard's statistic cards as the page shows them, by title. */
function statCards(session: ShellSession) {
  return session.execute<Record<string, string>>(
    `return Object.fromEntries([...document.querySelectorAll('[data-testid=stat-card]')].map((card) => {
       const [title, value] = card.querySelectorAll('p');
       return [title?.textContent, value?.textContent];
     }));`,
  );
}

async function expectLiveDashboard(session: ShellSession, serviceOrigin: string) {
  const stats = await getJson<{ totalListings: number }>(`${serviceOrigin}/api/stats`);
  await expect.poll(async () => (await statCards(session))["Total Listings"]).toBe(String(stats.totalListings));
  expect(await session.execute("return document.body.innerText")).not.toContain(NOTICE);
  return stats;
}

test("with nothing on its port the shell starts the service on the user's store and stops it on close", async () => {
  expect(await portAnswers(), `port ${servicePort} must be free for this test`).toBe(false);
  const dataHome = path.join(scratch, "data");
  const session = await openShell({ XDG_DATA_HOME: dataHome, PARCELWISE_DEMO_DATA: "1" });

  const started = /Started (\S+) \(pid (\d+)\)/.exec(session.log());
  expect(started, session.log()).not.toBeNull();
  expect(started![1]).toBe(path.join(scratch, "bin", "parcelwise-service"));
  const pid = Number(started![2]);
  expect(processRuns(pid)).toBe(true);

  // The demo data set, asked for, served live: not the screen's samples.
  const stats = await expectLiveDashboard(session, shellServiceOrigin);
  expect(stats.totalListings).toBeGreaterThan(100);
  expect(existsSync(path.join(dataHome, "parcelwise", "listings.db"))).toBe(true);

  await session.quit();
  shell = undefined;
  await expect.poll(() => processRuns(pid)).toBe(false);
  expect(await portAnswers()).toBe(false);
});

test("a store the shell starts holds no demo data unless the user asks for it", async () => {
  expect(await portAnswers(), `port ${servicePort} must be free for this test`).toBe(false);
  const session = await openShell({ XDG_DATA_HOME: path.join(scratch, "data") });
  expect(session.log()).toMatch(/Started \S+ \(pid \d+\)/);
  const stats = await expectLiveDashboard(session, shellServiceOrigin);
  expect(stats.totalListings).toBe(0);
  expect(await getJson(`${shellServiceOrigin}/api/listings`)).toEqual([]);
});

test("a service that is already running is used and left running", async () => {
  const service = await startService({ args: ["--port", String(servicePort)] });
  try {
    const session = await openShell({ XDG_DATA_HOME: path.join(scratch, "data"), PARCELWISE_DEMO_DATA: "1" });
    expect(session.log()).toContain(`Using the listing service already running at 127.0.0.1:${servicePort}`);
    expect(session.log()).not.toMatch(/Started \S+ \(pid/);
    await expectLiveDashboard(session, service.origin);

    await session.quit();
    shell = undefined;
    expect(await portAnswers()).toBe(true);
    await getJson(`${service.origin}/api/stats`);
    // Nothing of the shell's own went into the user's data folder.
    expect(existsSync(path.join(scratch, "data", "parcelwise", "listings.db"))).toBe(false);
  } finally {
    await service.stop();
  }
});

test("where the service cannot start (a stand-in program that fails at once), the page shows its sample data and the log says why", async () => {
  expect(await portAnswers(), `port ${servicePort} must be free for this test`).toBe(false);
  const service = path.join(scratch, "bin", "parcelwise-service");
  await writeFile(service, "#!/bin/sh\necho 'parcelwise-service: the store cannot be opened' >&2\nexit 1\n");
  await chmod(service, 0o755);
  const session = await openShell({ XDG_DATA_HOME: path.join(scratch, "data") });
  expect(session.log()).toContain("The listing service ended before it listened");
  await expect.poll(() => session.execute("return document.body.innerText")).toContain(NOTICE);
});
