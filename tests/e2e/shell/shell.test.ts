import { test, expect } from "@playwright/test";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import path from "node:path";
import { distDir, shellBinary, shellServiceOrigin } from "../support/paths";
import { startShell, type ShellSession } from "../support/webdriver";

// The real parcelwise binary of the test build, under Xvfb, through WebDriver.

const indexPage = readFileSync(path.join(distDir, "index.html"), "utf8");
const scriptPath = /src="(\/assets\/index-[A-Za-z0-9_-]+\.js)"/.exec(indexPage)![1];
const stylePath = /href="(\/assets\/index-[A-Za-z0-9_-]+\.css)"/.exec(indexPage)![1];
const scriptHash = createHash("sha256")
  .update(readFileSync(path.join(distDir, scriptPath)))
  .digest("base64");
const pagePolicy =
  `default-src 'self'; connect-src 'self' ${shellServiceOrigin}; img-src 'self' data: https: ${shellServiceOrigin}; ` +
  `style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-${scriptHash}'`;

type Answer = { status: number; type: string | null; policy: string | null; sha256: string };

/** Fetches a path from inside the page and reports what came back. */
async function fetchFromPage(shell: ShellSession, requestPath: string): Promise<Answer> {
  return shell.executeAsync<Answer>(
    `const [path, done] = arguments;
     fetch(path).then(async (response) => {
       const digest = await crypto.subtle.digest("SHA-256", await response.arrayBuffer());
       done({
         status: response.status,
         type: response.headers.get("content-type"),
         policy: response.headers.get("content-security-policy"),
         sha256: btoa(String.fromCharCode(...new Uint8Array(digest))),
       });
     }, (error) => done({ status: -1, type: String(error), policy: null, sha256: "" }));`,
    requestPath,
  );
}

function sha256Of(file: string) {
  return createHash("sha256").update(readFileSync(path.join(distDir, file))).digest("base64");
}

/** Top-level windows of the X display as xwininfo lists them. */
function xWindows(): string {
  return execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8" });
}

test.describe("the shell window", () => {
  let shell: ShellSession;

  test.beforeAll(async () => {
    shell = await startShell({ env: { G_MESSAGES_DEBUG: "parcelwise" } });
  });
  test.afterAll(async () => {
    await shell?.quit();
  });

  test("opens the app's origin with the fixed title and a 1280 x 800 page", async () => {
    expect(await shell.currentUrl()).toBe("pwise://app/");
    const line = xWindows()
      .split("\n")
      .find((text) => text.includes('"Parcelwise | Meridex"'));
    expect(line, "a top-level window titled Parcelwise | Meridex").toBeTruthy();
    expect(line).toContain('("parcelwise" "Parcelwise")');
    expect(await shell.execute("return [innerWidth, innerHeight]")).toEqual([1280, 800]);
    await expect.poll(() => shell.execute("return document.getElementById('root') !== null")).toBe(true);
  });

  test("cannot be made smaller than 900 x 600 and has no upper limit", async () => {
    await shell.setWindowRect({ width: 400, height: 300 });
    await expect.poll(() => shell.execute("return [innerWidth, innerHeight]")).toEqual([900, 600]);
    await shell.setWindowRect({ width: 1700, height: 1000 });
    await expect.poll(() => shell.execute("return innerWidth")).toBe(1700);
    // The window's own height includes the menu bar above the page.
    const bar = (await shell.windowRect()).height - (await shell.execute<number>("return innerHeight"));
    await shell.setWindowRect({ width: 1280, height: 800 + bar });
    await expect.poll(() => shell.execute("return [innerWidth, innerHeight]")).toEqual([1280, 800]);
  });

  test("defines the marker before the page's first script, on every load", async () => {
    await shell.navigate("/__probe/marker.html");
    await shell.waitFor("return window.__markerSeenByModuleScript !== undefined");
    expect(await shell.execute("return [window.__markerSeenByFirstScript, window.__markerSeenByModuleScript]")).toEqual(
      [true, true],
    );
    await shell.refresh();
    await shell.waitFor("return window.__markerSeenByModuleScript !== undefined");
    expect(await shell.execute("return window.__markerSeenByFirstScript")).toBe(true);
    // The page cannot take it away.
    expect(
      await shell.execute(
        "delete window.__DESKTOP_SHELL__; window.__DESKTOP_SHELL__ = undefined; return typeof window.__DESKTOP_SHELL__",
      ),
    ).toBe("object");
  });

  test("reloading a client route answers the index page", async () => {
    await shell.navigate("/settings");
    await shell.refresh();
    expect(await shell.currentUrl()).toBe("pwise://app/settings");
    expect(await shell.execute("return [document.title, !!document.getElementById('root'), '__DESKTOP_SHELL__' in window]")).toEqual(
      ["Parcelwise", true, true],
    );
  });

  test("serves every path with the right status, type and policy", async () => {
    await shell.navigate("/");
    const indexSha = sha256Of("index.html");
    const cases: Array<[string, string, string | null, string]> = [
      ["/", "text/html", pagePolicy, indexSha],
      ["/index.html/", "text/html", pagePolicy, indexSha],
      ["/settings", "text/html", pagePolicy, indexSha],
      ["/index%2Ehtml", "text/html", pagePolicy, indexSha],
      ["/missing.png", "text/html", pagePolicy, indexSha],
      ["/api/stats", "text/html", pagePolicy, indexSha],
      [scriptPath, "text/javascript", null, scriptHash],
      [stylePath, "text/css", null, sha256Of(stylePath)],
      ["/logo-p.jpg", "image/jpeg", null, sha256Of("logo-p.jpg")],
      ["/favicon.svg", "image/svg+xml", null, sha256Of("favicon.svg")],
    ];
    for (const [requestPath, type, policy, sha256] of cases) {
      expect(await fetchFromPage(shell, requestPath), requestPath).toEqual({ status: 200, type, policy, sha256 });
    }
  });

  test("blocks inline scripts, eval and connections to other origins", async () => {
    const stranger: Server = createServer((_request, response) => response.end("reached"));
    let strangerHits = 0;
    stranger.on("request", () => strangerHits++);
    await new Promise<void>((resolve) => stranger.listen(0, "127.0.0.1", resolve));
    const strangerOrigin = `http://127.0.0.1:${(stranger.address() as { port: number }).port}`;
    try {
      await shell.navigate("/");
      const outcome = await shell.executeAsync<Record<string, unknown>>(
        `const [stranger, service, done] = arguments;
         const violations = [];
         document.addEventListener("securitypolicyviolation", (event) =>
           violations.push(event.effectiveDirective + " " + event.blockedURI));
         const inline = document.createElement("script");
         inline.textContent = "window.__inlineRan = true";
         document.head.appendChild(inline);
         let evalRan = false;
         try { eval("evalRan = true"); } catch {}
         const strangerResult = await fetch(stranger + "/listings").then(() => "answered", (e) => e.name);
         // The configured service may or may not be listening; only the policy matters.
         await fetch(service + "/pwise/stats").catch(() => {});
         setTimeout(() => done({
           inlineRan: window.__inlineRan === true, evalRan, strangerResult, violations }), 100);`,
        strangerOrigin,
        shellServiceOrigin,
      );
      expect(outcome.inlineRan).toBe(false);
      expect(outcome.evalRan).toBe(false);
      expect(outcome.strangerResult).toBe("TypeError");
      const violations = outcome.violations as string[];
      expect(violations.some((v) => v.startsWith("script-src"))).toBe(true);
      expect(violations).toContain(`connect-src ${strangerOrigin}/listings`);
      expect(violations.filter((v) => v.includes(shellServiceOrigin))).toEqual([]);
      expect(strangerHits).toBe(0);
    } finally {
      stranger.close();
    }
  });

  test("stays on the app's origin and hands only web addresses to the system browser", async () => {
    await shell.navigate("/");
    await shell.execute("location.href = 'https://example.invalid/elsewhere'");
    await expect.poll(() => shell.log()).toContain("Refused navigation to https://example.invalid/elsewhere");
    expect(await shell.currentUrl()).toBe("pwise://app/");

    // New windows come from links the user clicks (scripts may not open them unasked).
    await shell.execute(`
      for (const [id, href] of [["web", "https://example.invalid/listing/1"], ["other", "ftp://example.invalid/pub"]]) {
        const link = document.createElement("a");
        Object.assign(link, { id, href, target: "_blank", textContent: id });
        Object.assign(link.style, { position: "fixed", top: id === "web" ? "10px" : "40px", left: "400px", zIndex: 99 });
        document.body.appendChild(link);
      }`);
    await shell.click(await shell.find("#web"));
    await expect.poll(() => shell.log()).toContain("Opening in the system browser: https://example.invalid/listing/1");
    await shell.click(await shell.find("#other"));
    await expect.poll(() => shell.log()).toContain("Refused to open a new window for ftp://example.invalid/pub");
    expect(await shell.currentUrl()).toBe("pwise://app/");
  });

  test("hands window.open to the system browser only for web addresses", async () => {
    await shell.navigate("/");
    // From a click, as a user would: scripts may not open windows unasked.
    await shell.execute(`
      const targets = [
        ["web", "https://example.invalid/opened/1"],
        ["script", "javascript:document.title='opened'"],
        ["file", "file:///etc/hostname"],
      ];
      targets.forEach(([id, href], row) => {
        const button = document.createElement("button");
        Object.assign(button, { id, textContent: id });
        Object.assign(button.style, { position: "fixed", top: 10 + row * 30 + "px", left: "400px", zIndex: 99 });
        button.addEventListener("click", () => { window.__opened = window.open(href); });
        document.body.appendChild(button);
      });`);

    await shell.click(await shell.find("#web"));
    await expect.poll(() => shell.log()).toContain("Opening in the system browser: https://example.invalid/opened/1");
    expect(await shell.execute("return window.__opened")).toBeNull();

    const handOvers = () => shell.log().split("Opening in the system browser:").length - 1;
    const handedOver = handOvers();
    // Clicks are handled in order: once the file: address is refused, the
    // javascript: click before it has had its turn too.
    await shell.click(await shell.find("#script"));
    await shell.click(await shell.find("#file"));
    await expect.poll(() => shell.log()).toContain("Refused to open a new window for file:///etc/hostname");
    expect(handOvers()).toBe(handedOver);
    // One window.open, one browser window.
    expect(shell.log().split("Opening in the system browser: https://example.invalid/opened/1").length - 1).toBe(1);
    expect(await shell.execute("return document.title")).not.toBe("opened");
    expect(await shell.currentUrl()).toBe("pwise://app/");
  });

  test("answers confirm and prompt through the page's dialogs", async () => {
    await shell.navigate("/");
    async function ask(call: string, answer: (message: string) => Promise<void>) {
      // The dialog blocks the page's script, so it is opened from a timer.
      await shell.execute(`delete window.__answer; setTimeout(() => { window.__answer = ${call}; }, 0);`);
      const message = await shell.waitForAlert();
      await answer(message);
      await shell.waitFor("return '__answer' in window");
      return { message, value: await shell.execute("return window.__answer") };
    }

    expect(await ask("confirm('Delete this listing?')", () => shell.acceptAlert())).toEqual({
      message: "Delete this listing?",
      value: true,
    });
    expect((await ask("confirm('Delete this listing?')", () => shell.dismissAlert())).value).toBe(false);
    const typed = await ask("prompt('Sold price', '249.00')", async () => {
      await shell.sendAlertText("199.50");
      await shell.acceptAlert();
    });
    expect(typed).toEqual({ message: "Sold price", value: "199.50" });
    const emptied = await ask("prompt('Sold price', '249.00')", async () => {
      await shell.sendAlertText("");
      await shell.acceptAlert();
    });
    expect(emptied.value).toBe("");
    expect((await ask("prompt('Sold price', '249.00')", () => shell.dismissAlert())).value).toBeNull();
  });
});

test("a failure while building the description ends with status 101 before any window", () => {
  const windowsBefore = xWindows().split("\n").filter((line) => line.includes("Parcelwise | Meridex")).length;
  const result = spawnSync(shellBinary, ["--fail-description"], { encoding: "utf8", timeout: 20_000 });
  expect(result.status).toBe(101);
  expect(result.stderr.trimEnd().split("\n")).toHaveLength(1);
  expect(result.stderr).toContain("the generated application description failed during its creation");
  const windowsAfter = xWindows().split("\n").filter((line) => line.includes("Parcelwise | Meridex")).length;
  expect(windowsAfter).toBe(windowsBefore);
});
