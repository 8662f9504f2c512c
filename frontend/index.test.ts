import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

describe("the browser build's page", () => {
  it("is titled with the product's name", () => {
    const page = new DOMParser().parseFromString(readFileSync(`${import.meta.dirname}/index.html`, "utf8"), "text/html");
    expect(page.title).toBe("Parcelwise");
  });
});
