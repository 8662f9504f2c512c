import { describe, expect, it } from "vitest";
import { commandForKey } from "./shortcuts";

type Press = { key: string; ctrl?: boolean; shift?: boolean; alt?: boolean; in?: string };

function element(html: string | undefined): EventTarget {
  if (!html) return document.body;
  const holder = document.createElement("div");
  holder.innerHTML = html;
  document.body.append(holder);
  const marked = holder.querySelector("[data-target]") ?? holder.firstElementChild!;
  return marked;
}

function press({ key, ctrl = false, shift = false, alt = false, in: html }: Press, dialogOpen = false) {
  return commandForKey({ key, ctrlKey: ctrl, metaKey: false, shiftKey: shift, altKey: alt, target: element(html) }, dialogOpen);
}

describe("keys on the page", () => {
  it.each<[Press, string]>([
    [{ key: "/" }, "focus-search"],
    [{ key: "f", ctrl: true }, "focus-search"],
    [{ key: "F", ctrl: true }, "focus-search"],
    [{ key: "n", ctrl: true }, "new-listing"],
    [{ key: "1", ctrl: true }, "go-dashboard"],
    [{ key: "2", ctrl: true }, "go-listings"],
    [{ key: "5", ctrl: true }, "go-settings"],
    [{ key: "?", shift: true }, "show-shortcuts"],
    [{ key: "ArrowDown" }, "focus-next"],
    [{ key: "ArrowUp" }, "focus-previous"],
    [{ key: " " }, "toggle-focused"],
    [{ key: "Enter" }, "open-focused"],
    [{ key: "Delete" }, "delete-focused"],
    // A ticked box keeps the focus; moving on from it must still work.
    [{ key: "ArrowDown", in: '<input type="checkbox">' }, "focus-next"],
    [{ key: "Delete", in: "<button>x</button>" }, "delete-focused"],
    [{ key: "Escape" }, "go-back"],
    [{ key: "ArrowLeft", alt: true }, "go-back"],
    [{ key: "ArrowLeft", alt: true, in: "<button>x</button>" }, "go-back"],
  ])("%o gives %s", (key, command) => {
    expect(press(key)).toBe(command);
  });

  it.each<Press>([
    { key: "6", ctrl: true },
    { key: "n", ctrl: true, shift: true },
    { key: "n", ctrl: true, alt: true },
    { key: "a" },
    { key: "ArrowDown", shift: true },
    { key: "Escape", shift: true },
    { key: "ArrowLeft" },
    { key: "ArrowLeft", alt: true, shift: true },
    { key: "ArrowLeft", alt: true, ctrl: true },
  ])("%o gives nothing", (key) => {
    expect(press(key)).toBeNull();
  });
});

describe("keys that belong to someone else", () => {
  const FIELDS = [
    '<input type="text">',
    '<input type="search">',
    '<input type="number">',
    "<input>",
    "<textarea></textarea>",
    "<select><option>x</option></select>",
    '<div contenteditable="true">x</div>',
  ];

  it.each(FIELDS)("typing in %s is left to the field", (field) => {
    for (const key of ["/", "?", " ", "Enter", "Delete", "ArrowDown", "a", "Escape"]) {
      expect(press({ key, shift: key === "?", in: field })).toBeNull();
    }
  });

  it.each(FIELDS)("Ctrl combinations still work from %s", (field) => {
    expect(press({ key: "n", ctrl: true, in: field })).toBe("new-listing");
    expect(press({ key: "f", ctrl: true, in: field })).toBe("focus-search");
  });

  it.each([
    ['<input type="checkbox">', " "],
    ["<button>Publish</button>", "Enter"],
    ['<a href="/x">x</a>', "Enter"],
    ['<div role="menu"><button role="menuitem" data-target>x</button></div>', "ArrowDown"],
    ['<div role="menu"><button role="menuitem" data-target>x</button></div>', " "],
  ])("%s keeps its own %o", (control, key) => {
    expect(press({ key, in: control })).toBeNull();
  });

  it("an open dialog takes every key, Ctrl combinations too", () => {
    for (const key of [
      { key: "/" },
      { key: "n", ctrl: true },
      { key: "2", ctrl: true },
      { key: "Delete" },
      { key: "Escape" },
      { key: "ArrowLeft", alt: true },
    ]) {
      expect(press(key, true)).toBeNull();
    }
  });
});
