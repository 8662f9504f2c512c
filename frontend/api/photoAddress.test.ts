import { describe, expect, it } from "vitest";
import { isStoredPhotoPath, photoAddress, type PhotoSize } from "./photoAddress";

const ID = "a".repeat(32) + "0123456789abcdef".repeat(2);

describe("photoAddress", () => {
  // Outside the shell the service's base is "/api".
  const cases: [string, string, PhotoSize | undefined, string][] = [
    ["a stored photo at the display size asks for no size", `/photos/${ID}`, undefined, `/api/photos/${ID}`],
    ["display given by name is the same", `/photos/${ID}`, "display", `/api/photos/${ID}`],
    ["a thumbnail", `/photos/${ID}`, "thumb", `/api/photos/${ID}?size=thumb`],
    ["the original", `/photos/${ID}`, "original", `/api/photos/${ID}?size=original`],
    ["a web address is kept as given", "https://img.example.com/a.jpg", "thumb", "https://img.example.com/a.jpg"],
    ["a path that names no stored photo is not put under the base", "/photos/abc", "thumb", "/photos/abc"],
  ];

  it.each(cases)("%s", (_name, address, size, expected) => {
    expect(photoAddress(address, size)).toBe(expected);
  });
});

describe("isStoredPhotoPath", () => {
  const cases: [string, boolean][] = [
    [`/photos/${ID}`, true],
    [`/photos/${ID.toUpperCase()}`, false],
    [`/photos/${ID}0`, false],
    [`/photos/${ID.slice(1)}`, false],
    [`/photos/${ID}?size=thumb`, false],
    [`https://x.example/photos/${ID}`, false],
    ["", false],
  ];

  it.each(cases)("%s is %s", (address, expected) => {
    expect(isStoredPhotoPath(address)).toBe(expected);
  });
});
