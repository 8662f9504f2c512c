import { describe, expect, it } from "vitest";
import { PHOTOS_MAX } from "../fieldRules";
import { photoListOf, photoListReducer, photosChanged, photoState, savedPhotoUrls, type PhotoItem } from "./photoList";

const stored = (key: string): PhotoItem => ({ key, url: `https://img.example/${key}.jpg`, name: key });
const going = (key: string): PhotoItem => ({ key, name: key, progress: 0 });
const keys = (items: readonly PhotoItem[]) => items.map((item) => item.key);
const listOf = (...items: PhotoItem[]) => ({ items, leftOut: 0 });

describe("photoListOf", () => {
  it("holds the listing's photos in their order, all stored", () => {
    const { items } = photoListOf(["https://a.example/1.jpg", "/photos/x"]);
    expect(items.map((item) => item.url)).toEqual(["https://a.example/1.jpg", "/photos/x"]);
    expect(items.map(photoState)).toEqual(["stored", "stored"]);
  });

  it("holds nothing for a listing without photos", () => {
    expect(photoListOf(undefined).items).toEqual([]);
  });
});

describe("adding", () => {
  it("puts new photos after those there", () => {
    expect(keys(photoListReducer(listOf(stored("a")), { type: "add", items: [going("b"), going("c")] }).items)).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["one too many", PHOTOS_MAX - 1, 2, PHOTOS_MAX, 1],
    ["into a full list", PHOTOS_MAX, 3, PHOTOS_MAX, 3],
    ["exactly up to the limit", PHOTOS_MAX - 2, 2, PHOTOS_MAX, 0],
  ])("%s: keeps %i + %i at %i and counts %i left out", (_name, there, added, held, leftOut) => {
    const before = listOf(...Array.from({ length: there }, (_, index) => stored(`s${index}`)));
    const after = photoListReducer(before, { type: "add", items: Array.from({ length: added }, (_, index) => going(`n${index}`)) });
    expect(after.items).toHaveLength(held);
    expect(after.leftOut).toBe(leftOut);
  });
});

describe("an upload's course", () => {
  it("goes from uploading to stored with the service's address", () => {
    let state = listOf(going("a"));
    state = photoListReducer(state, { type: "progress", key: "a", progress: 0.5 });
    expect(state.items[0]).toMatchObject({ progress: 0.5 });
    expect(photoState(state.items[0] as PhotoItem)).toBe("uploading");
    state = photoListReducer(state, { type: "uploaded", key: "a", url: "/photos/abc" });
    expect(state.items[0]).toMatchObject({ url: "/photos/abc", progress: 1 });
    expect(photoState(state.items[0] as PhotoItem)).toBe("stored");
  });

  it("keeps the service's reason when refused", () => {
    const state = photoListReducer(listOf(going("a")), { type: "failed", key: "a", error: "The body is not an image" });
    expect(photoState(state.items[0] as PhotoItem)).toBe("failed");
    expect(state.items[0]?.error).toBe("The body is not an image");
  });

  it("ignores an answer for a photo removed meanwhile", () => {
    const state = photoListReducer(listOf(stored("a")), { type: "uploaded", key: "gone", url: "/photos/abc" });
    expect(state.items).toEqual([stored("a")]);
  });
});

describe("reordering and removing", () => {
  const abc = listOf(stored("a"), stored("b"), stored("c"));

  it.each([
    ["the last to the front", "c", 0, ["c", "a", "b"]],
    ["the first one right", "a", 1, ["b", "a", "c"]],
    ["past the end stays last", "a", 9, ["b", "c", "a"]],
    ["before the start stays first", "b", -1, ["b", "a", "c"]],
    ["onto its own place changes nothing", "b", 1, ["a", "b", "c"]],
    ["an unknown photo changes nothing", "x", 0, ["a", "b", "c"]],
  ])("moves %s", (_name, key, to, expected) => {
    expect(keys(photoListReducer(abc, { type: "move", key, to }).items)).toEqual(expected);
  });

  it("removes only the photo named", () => {
    expect(keys(photoListReducer(abc, { type: "remove", key: "b" }).items)).toEqual(["a", "c"]);
  });
});

describe("what is saved", () => {
  it.each([
    ["every photo stored: their addresses in order", [stored("b"), stored("a")], { urls: ["https://img.example/b.jpg", "https://img.example/a.jpg"] }],
    ["no photos: an empty list", [], { urls: [] }],
    ["one still going up", [stored("a"), going("b")], { blocked: "uploading" }],
    ["one refused", [stored("a"), { ...going("b"), error: "No" }, going("c")], { blocked: "failed" }],
  ])("%s", (_name, items, expected) => {
    expect(savedPhotoUrls(items)).toEqual(expected);
  });

  it.each([
    ["the same list", ["a", "b"], ["a", "b"], false],
    ["nothing before, nothing now", undefined, [], false],
    ["the order changed", ["a", "b"], ["b", "a"], true],
    ["one removed", ["a", "b"], ["a"], true],
    ["one added", undefined, ["a"], true],
  ])("%s: changed is %s", (_name, before, after, expected) => {
    expect(photosChanged(before, after)).toBe(expected);
  });
});
