import { spawn, type ChildProcess } from "node:child_process";
import { writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { shellBinary } from "./paths";

/**
 * A small WebDriver client for the real desktop shell. `startShell()` starts
 * WebKitWebDriver on a free loopback port and opens a session on the
 * `parcelwise` binary of $PW_BUILD_DIR (a test build: automation compiled in).
 *
 *   const shell = await startShell();
 *   try {
 *     await shell.navigate("/listings");
 *     const button = await shell.find("button");
 *     await shell.click(button);
 *   } finally {
 *     await shell.quit();
 *   }
 *
 * The page's origin is pwise://app; paths given to navigate() are resolved
 * against it.
 */

export const appOrigin = "pwise://app";

/** An element reference as WebDriver hands it out. */
export type Element = { "element-6066-11e4-a52e-4f735466cecf": string };
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

export type WindowRect = { x: number; y: number; width: number; height: number };

/** A WebDriver error answer, e.g. "no such element" or "no such alert". */
export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
    this.name = "WebDriverError";
  }
}

export type StartShellOptions = {
  /** The program to drive; default: shell/parcelwise of $PW_BUILD_DIR. */
  binary?: string;
  /** Extra arguments for the program (test builds only read them). */
  args?: string[];
  /** Extra environment for the driver and the program, e.g. G_MESSAGES_DEBUG. */
  env?: Record<string, string>;
};

export type ShellSession = {
  /** Everything WebKitWebDriver and the shell wrote to standard error so far. */
  readonly log: () => string;
  /** Loads a path of the app's origin ("/settings") or a full address. */
  navigate(pathOrUrl: string): Promise<void>;
  currentUrl(): Promise<string>;
  /** The document's title (the window's own title is fixed by the shell). */
  title(): Promise<string>;
  refresh(): Promise<void>;
  find(css: string): Promise<Element>;
  findAll(css: string): Promise<Element[]>;
  click(element: Element): Promise<void>;
  type(element: Element, text: string): Promise<void>;
  clear(element: Element): Promise<void>;
  text(element: Element): Promise<string>;
  /** Runs a function body in the page; `arguments` holds args. */
  execute<T = unknown>(body: string, ...args: unknown[]): Promise<T>;
  /** Like execute; the body calls `arguments[arguments.length - 1](result)` when done. */
  executeAsync<T = unknown>(body: string, ...args: unknown[]): Promise<T>;
  /** Waits until `body` returns a truthy value in the page, and returns it. */
  waitFor<T = unknown>(body: string, timeoutMs?: number): Promise<T>;
  alertText(): Promise<string>;
  /** Waits until the page shows a dialog (alert, confirm, prompt) and returns its message. */
  waitForAlert(timeoutMs?: number): Promise<string>;
  acceptAlert(): Promise<void>;
  dismissAlert(): Promise<void>;
  sendAlertText(text: string): Promise<void>;
  windowRect(): Promise<WindowRect>;
  setWindowRect(rect: Partial<WindowRect>): Promise<WindowRect>;
  /** Writes a PNG of the page to `file`. */
  screenshot(file: string): Promise<void>;
  /** Ends the session (closing the window) and stops the driver. */
  quit(): Promise<void>;
};

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function request<T>(base: string, method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = (await response.json().catch(() => ({}))) as { value?: unknown };
  const value = answer.value as { error?: string; message?: string } | undefined;
  if (!response.ok || (value && typeof value === "object" && "error" in value && value.error)) {
    throw new WebDriverError(value?.error ?? `HTTP ${response.status}`, value?.message ?? "");
  }
  return answer.value as T;
}

async function waitForDriver(base: string, driver: ChildProcess, log: () => string) {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${log()}`);
    try {
      const status = await request<{ ready?: boolean }>(base, "GET", "/status");
      if (status.ready !== false) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not start: ${log()}`);
}

function stopProcess(child: ChildProcess): Promise<void> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill("SIGTERM");
  });
}

/** Starts WebKitWebDriver and opens a session on the shell. Needs $DISPLAY (Xvfb). */
export async function startShell(options: StartShellOptions = {}): Promise<ShellSession> {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, ...options.env },
  });
  let output = "";
  driver.stdout!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  driver.stderr!.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const log = () => output;

  let sessionId: string;
  try {
    await waitForDriver(base, driver, log);
    const session = await request<{ sessionId: string }>(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: options.binary ?? shellBinary,
            args: ["--automation", ...(options.args ?? [])],
          },
        },
      },
    });
    sessionId = session.sessionId;
  } catch (error) {
    await stopProcess(driver);
    throw error;
  }

  const call = <T>(method: string, path: string, body?: unknown) =>
    request<T>(base, method, `/session/${sessionId}${path}`, body);
  const element = (e: Element) => `/element/${e[elementKey]}`;

  const session: ShellSession = {
    log,
    navigate: (pathOrUrl) =>
      call("POST", "/url", { url: pathOrUrl.includes("://") ? pathOrUrl : appOrigin + pathOrUrl }),
    currentUrl: () => call("GET", "/url"),
    title: () => call("GET", "/title"),
    refresh: () => call("POST", "/refresh", {}),
    find: (css) => call("POST", "/element", { using: "css selector", value: css }),
    findAll: (css) => call("POST", "/elements", { using: "css selector", value: css }),
    async click(e) {
      // Click only once the element has stopped moving, as a person would:
      // screens animate their cards in, and WebDriver clicks the centre it
      // measured at the moment of the call.
      await session.executeAsync(
        `const [target, done] = arguments;
         const started = performance.now();
         let last = "", steadyFrames = 0;
         const check = () => {
           const r = target.getBoundingClientRect();
           const box = [r.x, r.y, r.width, r.height].join();
           steadyFrames = box === last ? steadyFrames + 1 : 0;
           last = box;
           if (steadyFrames >= 3 || performance.now() - started > 5000) done();
           else requestAnimationFrame(check);
         };
         requestAnimationFrame(check);`,
        e,
      );
      await call("POST", `${element(e)}/click`, {});
    },
    type: (e, text) => call("POST", `${element(e)}/value`, { text }),
    clear: (e) => call("POST", `${element(e)}/clear`, {}),
    text: (e) => call("GET", `${element(e)}/text`),
    execute: (body, ...args) => call("POST", "/execute/sync", { script: body, args }),
    executeAsync: (body, ...args) => call("POST", "/execute/async", { script: body, args }),
    async waitFor<T>(body: string, timeoutMs = 10_000): Promise<T> {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const value = await session.execute<T>(body);
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`timed out waiting for: ${body}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    alertText: () => call("GET", "/alert/text"),
    async waitForAlert(timeoutMs = 10_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        try {
          return await session.alertText();
        } catch (error) {
          if (!(error instanceof WebDriverError) || error.error !== "no such alert" || Date.now() > deadline) {
            throw error;
          }
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    acceptAlert: () => call("POST", "/alert/accept", {}),
    dismissAlert: () => call("POST", "/alert/dismiss", {}),
    sendAlertText: (text) => call("POST", "/alert/text", { text }),
    windowRect: () => call("GET", "/window/rect"),
    setWindowRect: (rect) => call("POST", "/window/rect", rect),
    async screenshot(file) {
      const png = await call<string>("GET", "/screenshot");
      await writeFile(file, Buffer.from(png, "base64"));
    },
    async quit() {
      try {
        await request(base, "DELETE", `/session/${sessionId}`);
      } finally {
        await stopProcess(driver);
      }
    },
  };
  return session;
}
