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
  return { ...handlers, body: screen.getByText(LISTING.title) };
}

describe("a click on a listing's row", () => {
  it("on its body opens the details in this window, as View Details does", () => {
    const { body, onView } = showRow();
    fireEvent.click(body, { button: 0 });
    expect(onView).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("$40.00"), { button: 0 });
    expect(onView).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["Ctrl", { ctrlKey: true }],
    ["Cmd", { metaKey: true }],
    ["Shift", { shiftKey: true }],
  ])("with %s opens the details in a new tab", (_how, init) => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const { body, onView } = showRow();
    fireEvent.click(body, { button: 0, ...init });
    expect(onView).not.toHaveBeenCalled();
    expect(open).toHaveBeenCalledWith("/listings/a%2F7", "_blank", "noopener");
    open.mockRestore();
  });

  it("with the middle button opens the details in a new tab", () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    const { body, onView } = showRow();
    fireEvent(body, createEvent(
      "auxclick", body, { button: 1, bubbles: true }, { EventType: "MouseEvent" },
    ));
    expect(onView).not.toHaveBeenCalled();
    expect(open).toHaveBeenCalledWith("/listings/a%2F7", "_blank", "noopener");
    open.mockRestore();
  });

  it.each([
    ["its box", () => screen.getByRole("checkbox", { name: `Select ${LISTING.title}` })],
    ["its menu", () => screen.getByRole("button", { name: "Listing actions" })],
  ])("on %s does not open the details", (_what, target) => {
    const { onView } = showRow();
    fireEvent.click(target());
    expect(onView).not.toHaveBeenCalled();
  });

  it("holds no link stretched over the row, which a web view may stretch over the whole page", () => {
    showRow();
    expect(document.querySelector("tr [data-slot=listing-details-link]")).toBeNull();
  });
});
