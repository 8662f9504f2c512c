import { createEvent, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Listing } from "../../api/records";
import { ListingRow } from "./ListingRow";

const LISTING: Listing = {
  id: "a/7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Brass desk lamp",
  price: 40,
  condition: "GOOD",
  status: "ACTIVE",
};

function showRow() {
  const handlers = { onView: vi.fn(), onEdit: vi.fn(), onDelete: vi.fn(), onMarkSold: vi.fn(), onSelect: vi.fn() };
  render(
    <table>
      <tbody>
        <ListingRow listing={LISTING} {...handlers} />
      </tbody>
    </table>,
  );
  return { ...handlers, link: screen.getByRole("link", { name: `Open ${LISTING.title}` }) };
}

describe("a click on a listing's row", () => {
  it("is taken by a link over the whole row to the listing's details, outside the Tab order", () => {
    const { link } = showRow();
    expect(link).toHaveAttribute("href", "/listings/a%2F7");
    expect(link).toHaveAttribute("tabindex", "-1");
    expect(link).toHaveClass("absolute", "inset-0");
    expect(link.closest("tr")).toHaveClass("relative");
  });

  it("opens the details in this window, as View Details does", () => {
    const { link, onView } = showRow();
    const click = createEvent.click(link, { button: 0 });
    fireEvent(link, click);
    expect(onView).toHaveBeenCalledTimes(1);
    expect(click.defaultPrevented).toBe(true);
  });

  it.each([
    ["Ctrl", { ctrlKey: true }],
    ["Cmd", { metaKey: true }],
    ["Shift", { shiftKey: true }],
    ["the middle button", { button: 1 }],
  ])("with %s is left to the browser, which opens a new tab", (_how, init) => {
    const { link, onView } = showRow();
    const click = createEvent.click(link, { button: 0, ...init });
    fireEvent(link, click);
    expect(onView).not.toHaveBeenCalled();
    expect(click.defaultPrevented).toBe(false);
  });

  it.each([
    ["its box", () => screen.getByRole("checkbox", { name: `Select ${LISTING.title}` })],
    ["its menu", () => screen.getByRole("button", { name: "Listing actions" })],
  ])("on %s does not open the details", (_what, target) => {
    const { onView } = showRow();
    fireEvent.click(target());
    expect(onView).not.toHaveBeenCalled();
  });
});
