import { test } from "@playwright/test";
import { shellServiceOrigin } from "./paths";
import { startService, type RunningService } from "./service";
import { startShell, type ShellSession } from "./webdriver";

export type ShellAgainstService = { service: RunningService; shell: ShellSession };

/**
 * Registers the hooks of a file of shell checks: one fresh service for the
 * file on the one origin the test build of the shell talks to, a new window
 * for each test, and the window's picture and log kept when a test fails.
 * The returned object holds the running service and the current window.
 */
export function useShellAgainstService(
  shellOptions?: Parameters<typeof startShell>[0],
  /** More start flags for the service, asked for as it starts (after the file's own earlier beforeAll hooks). */
  serviceArgs: () => string[] = () => [],
): ShellAgainstService {
  const live = {} as ShellAgainstService;
  test.beforeAll(async () => {
    live.service = await startService({ args: ["--port", new URL(shellServiceOrigin).port, ...serviceArgs()] });
  });
  test.afterAll(async () => {
    await live.service?.stop();
  });
  test.beforeEach(async () => {
    live.shell = await startShell(shellOptions);
  });
  test.afterEach(async ({}, testInfo) => {
    if (testInfo.status !== testInfo.expectedStatus) {
      await live.shell.screenshot(testInfo.outputPath("shell.png")).catch(() => {});
      await testInfo.attach("shell log", { body: live.shell.log(), contentType: "text/plain" });
    }
    await live.shell.quit();
  });
  return live;
}
