import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { describe, expect, it } from "vitest";
import type { Listing } from "../../api/records";
import { ListingCard } from "./ListingCard";
import { ListingRow } from "./ListingRow";

const STORED = `/photos/${"0123456789abcdef".repeat(4)}`;
const OTHER = `/photos/${"fedcba9876543210".repeat(4)}`;

const LISTING: Listing = {
  id: "a/7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Brass desk lamp",
  price: 40,
  condition: "GOOD",
  status: "ACTIVE",
};

const noop = () => {};
const handlers = { onView: noop, onEdit: noop, onDelete: noop, onMarkSold: noop };

const views: [string, (listing: Listing) => ReactElement, number][] = [
  ["card", (listing) => <ListingCard listing={listing} {...handlers} />, 80],
  [
    "row",
    (listing) => (
      <table>
        <tbody>
          <ListingRow listing={listing} {...handlers} />
        </tbody>
      </table>
    ),
    48,
  ],
];

const picture = () => screen.queryByRole("img", { name: LISTING.title });
const placeholder = (container: HTMLElement) => container.querySelector("[data-slot=picture-placeholder]");

describe.each(views)("a listing's %s", (_view, show, box) => {
  it("shows the main photo's thumbnail from the service, lazily, in the placeholder's fixed box", () => {
    const { container } = render(show({ ...LISTING, photoUrls: [STORED, OTHER] }));
    const image = picture()!;
    expect(image).toHaveAttribute("src", `/api${STORED}?size=thumb`);
    expect(image).toHaveAttribute("loading", "lazy");
    expect(image).toHaveAttribute("decoding", "async");
    expect(image).toHaveAttribute("width", String(box));
    expect(image).toHaveAttribute("height", String(box));
    expect(placeholder(container)).toBeNull();
  });

  it("shows a web address as it was given", () => {
    render(show({ ...LISTING, photoUrls: ["https://img.example/lamp.jpg"] }));
    expect(picture()).toHaveAttribute("src", "https://img.example/lamp.jpg");
  });

  it.each<[string, Listing["photoUrls"]]>([
    ["no photo list", undefined],
    ["an empty list", []],
    ["an empty first address", ["", STORED]],
  ])("keeps the package placeholder with %s", (_case, photoUrls) => {
    const { container } = render(show({ ...LISTING, photoUrls }));
    expect(picture()).toBeNull();
    expect(placeholder(container)).not.toBeNull();
  });

  it("falls back to the placeholder when the photo fails to load, and tries another listing's photo afresh", () => {
    const { container, rerender } = render(show({ ...LISTING, photoUrls: [STORED] }));
    fireEvent.error(picture()!);
    expect(picture()).toBeNull();
    expect(placeholder(container)).not.toBeNull();

    rerender(show({ ...LISTING, photoUrls: [OTHER] }));
    expect(picture()).toHaveAttribute("src", `/api${OTHER}?size=thumb`);
  });
});
