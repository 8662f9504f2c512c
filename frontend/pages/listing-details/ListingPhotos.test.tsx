import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Listing } from "../../api/records";
import { ListingPhotos } from "./ListingPhotos";

const stored = (digit: string) => `/photos/${digit.repeat(64)}`;
const [FIRST, SECOND] = [stored("a"), stored("b")];
const WEB = "https://img.example/3.jpg";

const lamp: Listing = {
  id: "7",
  pwid: "PWID7",
  marketplace: "EBAY",
  title: "Desk lamp",
  price: 18,
  condition: "GOOD",
  status: "ACTIVE",
  photoUrls: [FIRST, SECOND, WEB],
};

function showPhotos(listing: Listing = lamp) {
  const user = userEvent.setup();
  const view = render(<ListingPhotos listing={listing} />);
  return { user, ...view };
}

const large = () => within(screen.getByRole("button", { name: "Show full size" })).getByRole("img");
const dialog = () => screen.queryByRole("dialog");
const fullSize = () => within(screen.getByRole("dialog")).getByRole("img", { name: "Desk lamp" });

describe("the gallery", () => {
  it("shows the main photo large at the display size and every photo as a thumbnail", () => {
    showPhotos();
    expect(large()).toHaveAttribute("src", `/api${FIRST}`);
    expect(large()).toHaveAccessibleName("Desk lamp");
    const thumbs = [1, 2, 3].map((n) => screen.getByRole("button", { name: `Photo ${n}` }).querySelector("img")!);
    expect(thumbs.map((thumb) => thumb.getAttribute("src"))).toEqual([`/api${FIRST}?size=thumb`, `/api${SECOND}?size=thumb`, WEB]);
    for (const thumb of thumbs) expect(thumb).toHaveAttribute("loading", "lazy");
    expect(screen.getByRole("button", { name: "Photo 1" })).toHaveAttribute("aria-pressed", "true");
  });

  it("shows the thumbnail picked large", async () => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Photo 2" }));
    expect(large()).toHaveAttribute("src", `/api${SECOND}`);
    expect(screen.getByRole("button", { name: "Photo 2" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "Photo 1" })).toHaveAttribute("aria-pressed", "false");
  });

  it("offers no thumbnails for a single photo", () => {
    showPhotos({ ...lamp, photoUrls: [FIRST] });
    expect(large()).toHaveAttribute("src", `/api${FIRST}`);
    expect(screen.queryByRole("button", { name: "Photo 1" })).toBeNull();
  });

  it.each<[string, Listing["photoUrls"]]>([
    ["no photo list", undefined],
    ["an empty list", []],
    ["only blank addresses", ["", "  "]],
  ])("keeps the No photos box with %s", (_case, photoUrls) => {
    const { container } = showPhotos({ ...lamp, photoUrls });
    expect(screen.getByText("No photos")).toBeInTheDocument();
    expect(container.querySelector("[data-slot=picture-placeholder]")).not.toBeNull();
    expect(screen.queryByRole("img")).toBeNull();
  });
});

describe("the full-size view", () => {
  it("opens on the large photo at its original size", async () => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Photo 2" }));
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    expect(screen.getByRole("dialog", { name: "Photo 2 of 3" })).toBeInTheDocument();
    expect(fullSize()).toHaveAttribute("src", `/api${SECOND}?size=original`);
  });

  it.each<[string, string, number, string]>([
    ["Right moves to the next photo", "{ArrowRight}", 2, `/api${SECOND}?size=original`],
    ["Left from the first goes round to the last", "{ArrowLeft}", 3, WEB],
    ["Right twice", "{ArrowRight}{ArrowRight}", 3, WEB],
    ["Right past the last goes round to the first", "{ArrowRight}{ArrowRight}{ArrowRight}", 1, `/api${FIRST}?size=original`],
    ["Alt+Right is not a move", "{Alt>}{ArrowRight}{/Alt}", 1, `/api${FIRST}?size=original`],
  ])("%s", async (_case, keys, number, src) => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    await user.keyboard(keys);
    expect(screen.getByRole("dialog", { name: `Photo ${number} of 3` })).toBeInTheDocument();
    expect(fullSize()).toHaveAttribute("src", src);
  });

  it.each([
    ["Next photo", 2],
    ["Previous photo", 3],
  ])("%s moves as its key does", async (name, number) => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    await user.click(screen.getByRole("button", { name }));
    expect(screen.getByRole("dialog", { name: `Photo ${number} of 3` })).toBeInTheDocument();
  });

  it("closes on Escape and leaves the photo it moved to large in the gallery", async () => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    await user.keyboard("{ArrowRight}{Escape}");
    await waitFor(() => expect(dialog()).toBeNull());
    expect(large()).toHaveAttribute("src", `/api${SECOND}`);
    expect(screen.getByRole("button", { name: "Photo 2" })).toHaveAttribute("aria-pressed", "true");
  });

  it("has no arrows for a single photo, and its keys stay put", async () => {
    const { user } = showPhotos({ ...lamp, photoUrls: [FIRST] });
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    expect(screen.queryByRole("button", { name: "Next photo" })).toBeNull();
    await user.keyboard("{ArrowRight}");
    expect(screen.getByRole("dialog", { name: "Photo 1 of 1" })).toBeInTheDocument();
  });

  it("stops answering the arrow keys once closed", async () => {
    const { user } = showPhotos();
    await user.click(screen.getByRole("button", { name: "Show full size" }));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(dialog()).toBeNull());
    await user.keyboard("{ArrowRight}");
    expect(large()).toHaveAttribute("src", `/api${FIRST}`);
  });
});
