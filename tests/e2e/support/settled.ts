import { expect, type Page } from "@playwright/test";

/**
 * Waits until the page stops moving: two pictures taken one after the other
 * are alike. For the comparison the endless animations (a spinning icon, the
 * border beams) stand at their start and the text caret is hidden, so only
 * what is still settling (springs, fades, a sidebar closing) keeps it waiting.
 */
export async function settled(page: Page, timeout = 10_000) {
  let previous: Buffer | undefined;
  await expect
    .poll(
      async () => {
        const picture = await page.screenshot({ animations: "disabled", caret: "hide" });
        const alike = previous?.equals(picture) ?? false;
        previous = picture;
        return alike;
      },
      { message: "the page kept changing", timeout, intervals: [100] },
    )
    .toBe(true);
}
