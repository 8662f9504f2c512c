import { expect, test } from "../support/fixtures";
import { startService, type RunningService } from "../support/service";

// The listing service as a real browser meets it: the page and its
// operations come from one origin; a page of any other origin can neither
// read the operations nor change anything through them.

let other: RunningService;
test.beforeAll(async () => {
  other = await startService({ seed: "none" });
});
test.afterAll(async () => {
  await other.stop();
});

test("the page reads and changes data on its own origin", async ({ page }) => {
  await page.goto(`${other.origin}/`);
  const result = await page.evaluate(async () => {
    const json = { "Content-Type": "application/json" };
    const created = await fetch("/api/templates", {
      method: "POST",
      headers: json,
      body: JSON.stringify({
        name: "Same origin",
        marketplace: "EBAY",
        titleTemplate: "{{brand}}",
        descriptionTemplate: "",
      }),
    });
    const template = await created.json();
    const toggled = await fetch(`/api/templates/${template.id}/toggle-active`, { method: "POST", headers: json });
    const all = await (await fetch("/api/templates", { headers: json })).json();
    return {
      created: created.status,
      toggled: (await toggled.json()).isActive,
      names: all.map((t: { name: string }) => t.name),
    };
  });
  expect(result).toEqual({ created: 201, toggled: false, names: ["Same origin"] });
});

test("a page of another origin can neither read nor change", async ({ page, service }) => {
  const templatesOfOther = async () => (await (await fetch(`${other.origin}/api/templates`)).json()).length;
  const before = await templatesOfOther();
  await page.goto("/");
  const attempts = await page.evaluate(async (target) => {
    const outcome = async (request: Promise<Response>) => {
      try {
        return String((await request).status);
      } catch {
        return "blocked";
      }
    };
    return {
      read: await outcome(fetch(`${target}/api/stats`)),
      preflighted: await outcome(
        fetch(`${target}/api/templates`, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ name: "x", marketplace: "EBAY", titleTemplate: "t", descriptionTemplate: "d" }),
        }),
      ),
      // A "simple" request goes out without a preflight; the service must
      // refuse it by itself.
      simple: await outcome(
        fetch(`${target}/api/templates`, {
          method: "POST",
          mode: "no-cors",
          headers: { "Content-Type": "text/plain" },
          body: JSON.stringify({ name: "x", marketplace: "EBAY", titleTemplate: "t", descriptionTemplate: "d" }),
        }),
      ),
    };
  }, other.origin);
  expect(attempts.read).toBe("blocked");
  expect(attempts.preflighted).toBe("blocked");
  expect(attempts.simple).toBe("0"); // opaque answer: the page learns nothing
  expect(await templatesOfOther()).toBe(before);
  expect(service.origin).not.toBe(other.origin);
});

test("unknown paths get the index page, operations stay JSON", async ({ page }) => {
  const response = await page.goto("/listings");
  expect(response?.headers()["content-type"]).toBe("text/html; charset=utf-8");
  await expect(page.getByRole("heading", { name: "Listings", exact: true })).toBeVisible();
  const missing = await page.request.get("/api/listings/999");
  expect(missing.status()).toBe(404);
  expect(await missing.json()).toEqual({ message: "Listing not found" });
});
