import { test as base, type Page } from "@playwright/test";
import { startService, type RunningService } from "./service";

type WorkerFixtures = { service: RunningService };

/**
 * Browser tests: each worker owns one service with a fresh demo store; the
 * page's baseURL is that service, which serves the front end at "/" and the
 * listing operations under "/api".
 */
export const test = base.extend<object, WorkerFixtures>({
  service: [
    async ({}, use) => {
      const service = await startService();
      await use(service);
      await service.stop();
    },
    { scope: "worker" },
  ],
  baseURL: async ({ service }, use) => use(service.origin),
});

export { expect } from "@playwright/test";

/** Makes every service call of the page fail as if the service were down. */
export async function goOffline(page: Page) {
  await page.route("**/api/**", (route) => route.abort("connectionrefused"));
}
