import { describe, expect, it } from "vitest";
import { webAddress } from "./externalUrl";

describe("which marketplace addresses are offered", () => {
  it.each([
    ["https://www.ebay.com/itm/123", "https://www.ebay.com/itm/123"],
    ["http://example.com/a b", "http://example.com/a%20b"],
    ["  HTTPS://Example.com/x  ", "https://example.com/x"],
    ["javascript:alert(1)", null],
    ["JAVASCRIPT:alert(1)", null],
    ["file:///etc/passwd", null],
    ["pwise://app/settings", null],
    ["data:text/html,<script>1</script>", null],
    ["//evil.example/path", null],
    ["/listings/1", null],
    ["", null],
    ["   ", null],
    [undefined, null],
    [42, null],
  ])("%j gives %j", (url, expected) => {
    expect(webAddress(url)).toBe(expected);
  });
});
