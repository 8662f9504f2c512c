import { expect, test } from "@playwright/test";
import { startShell } from "../support/webdriver";

// The window's own chrome (menu bar, the lists of the page's selects, the
// page's dialogs) is drawn by GTK, which the shell asks for its dark variant.
// WebDriver sees no GTK widget, but the web view tells the page the same
// appearance GTK was asked for, through the colour-scheme media query.

test("the shell asks GTK for its dark variant, and the web view reports it to the page", async () => {
  const shell = await startShell();
  try {
    await shell.navigate("/");
    expect(
      await shell.execute<boolean[]>(
        "return ['dark', 'light'].map((scheme) => matchMedia(`(prefers-color-scheme: ${scheme})`).matches);",
      ),
    ).toEqual([true, false]);
  } finally {
    await shell.quit();
  }
});
