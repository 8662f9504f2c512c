import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeRequest } from "../../api/fakeUploadRequest";
import type { Listing } from "../../api/records";
import { CreateListingDialog, EditListingDialog } from "../CreateListingDialog";
import { PHOTOS_MAX } from "../fieldRules";

type Sent = { method: string; url: string; body: Record<string, unknown> };

let sent: Sent[];

const LISTING: Listing = {
  id: "7",
  listingId: "LS-20260209-0007",
  pwid: "PWID000000007",
  marketplace: "EBAY",
  title: "Lamp",
  price: 20,
  condition: "NEW",
  status: "DRAFT",
  photoUrls: ["https://img.example/a.jpg", "https://img.example/b.jpg"],
} as Listing;

beforeEach(() => {
  sent = [];
  FakeRequest.last = undefined;
  FakeRequest.all = [];
  vi.stubGlobal("XMLHttpRequest", FakeRequest);
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      const body = JSON.parse(String(init.body ?? "{}")) as Record<string, unknown>;
      sent.push({ method: init.method ?? "GET", url, body });
      return new Response(JSON.stringify({ ...LISTING, ...body }), { status: 200 });
    }),
  );
  let next = 0;
  URL.createObjectURL = vi.fn(() => `blob:preview-${++next}`);
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

const stored = (n: number) => `/photos/${String(n).padStart(64, "0")}`;
const image = (name: string, type = "image/png") => new File([new Uint8Array([137, 80, 78, 71])], name, { type });

function choose(...files: File[]) {
  fireEvent.change(screen.getByLabelText("Choose photos"), { target: { files } });
}

/** Answers the n-th upload (from 0) as the service would. */
async function answer(n: number, status = 201, body: unknown = { id: "x", url: stored(n), width: 4, height: 4, bytes: 4 }) {
  await act(async () => (FakeRequest.all[n] as FakeRequest).answer(status, JSON.stringify(body)));
}

const tiles = () => within(screen.getByRole("list", { name: "Photos in the order they are shown" })).getAllByRole("listitem");

function fillCreateForm() {
  fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Brass lamp" } });
  fireEvent.change(screen.getByLabelText("Price"), { target: { value: "25" } });
  fireEvent.change(screen.getByLabelText("PWID"), { target: { value: "PWID000000009" } });
}

describe("photos in Create Listing", () => {
  it("shows each chosen photo at once with its own progress, then its stored thumbnail", async () => {
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={() => undefined} />);
    choose(image("a.png"), image("b.jpg", "image/jpeg"));
    expect(FakeRequest.all.map((request) => request.headers["Content-Type"])).toEqual(["image/png", "image/jpeg"]);
    const [first, second] = tiles();
    expect(first?.querySelector("img")?.getAttribute("src")).toBe("blob:preview-1");
    act(() => FakeRequest.all[1]?.progress(3, 4));
    expect(within(second as HTMLElement).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "75");
    expect(within(first as HTMLElement).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "0");
    await answer(0);
    expect(first?.querySelector("img")?.getAttribute("src")).toBe(`/api${stored(0)}?size=thumb`);
    expect(within(first as HTMLElement).queryByRole("progressbar")).toBeNull();
  });

  it("marks the first photo as the main one and moves photos by their buttons", () => {
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={() => undefined} />);
    choose(image("a.png"), image("b.png"), image("c.png"));
    expect(tiles().map((tile) => tile.getAttribute("aria-label"))).toEqual(["Photo 1, main photo", "Photo 2", "Photo 3"]);
    expect(screen.getByRole("button", { name: "Move photo 1 left" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Move photo 3 right" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Move photo 3 left" }));
    fireEvent.click(screen.getByRole("button", { name: "Move photo 2 left" }));
    expect(tiles().map((tile) => tile.querySelector("img")?.getAttribute("src"))).toEqual(["blob:preview-3", "blob:preview-1", "blob:preview-2"]);
  });

  it("saves the photos' addresses in their order, waiting for uploads still going", async () => {
    const onCreated = vi.fn();
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={onCreated} />);
    fillCreateForm();
    choose(image("a.png"), image("b.png"), image("c.png"));
    await answer(0);
    fireEvent.click(screen.getByRole("button", { name: "Move photo 2 left" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove photo 3" }));
    fireEvent.click(screen.getByRole("button", { name: "Create Listing" }));
    await act(async () => undefined);
    expect(sent).toEqual([]);
    await answer(1);
    await waitFor(() => expect(onCreated).toHaveBeenCalled());
    expect(sent).toHaveLength(1);
    expect(sent[0]?.body.photoUrls).toEqual([stored(1), stored(0)]);
  });

  it("shows the service's reason for a refused photo and saves the others once it is removed", async () => {
    const onCreated = vi.fn();
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={onCreated} />);
    fillCreateForm();
    choose(image("a.png"), image("x.jpg", "image/jpeg"));
    await answer(0);
    await answer(1, 400, { message: "The body is not an image" });
    expect(within(tiles()[1] as HTMLElement).getByRole("alert")).toHaveTextContent("The body is not an image");
    fireEvent.click(screen.getByRole("button", { name: "Create Listing" }));
    expect(await screen.findByText("A photo could not be uploaded. Remove it to save the listing.")).toBeInTheDocument();
    expect(sent).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Remove photo 2" }));
    fireEvent.click(screen.getByRole("button", { name: "Create Listing" }));
    await waitFor(() => expect(onCreated).toHaveBeenCalled());
    expect(sent[0]?.body.photoUrls).toEqual([stored(0)]);
  });

  it("sends no photos member when there are none", async () => {
    const onCreated = vi.fn();
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={onCreated} />);
    fillCreateForm();
    fireEvent.click(screen.getByRole("button", { name: "Create Listing" }));
    await waitFor(() => expect(onCreated).toHaveBeenCalled());
    expect(sent[0]?.body).not.toHaveProperty("photoUrls");
  });

  it(`says so when more than ${PHOTOS_MAX} photos are added, keeping the first ${PHOTOS_MAX}`, () => {
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={() => undefined} />);
    choose(...Array.from({ length: PHOTOS_MAX + 2 }, (_, index) => image(`${index}.png`)));
    expect(tiles()).toHaveLength(PHOTOS_MAX);
    expect(FakeRequest.all).toHaveLength(PHOTOS_MAX);
    expect(screen.getByText(`A listing holds at most ${PHOTOS_MAX} photos, so 2 photos were not added.`)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Add photos" })).toBeDisabled();
  });

  it("takes image files dropped onto the photo area and leaves other files out", () => {
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={() => undefined} />);
    const files = [image("a.png"), new File(["notes"], "notes.txt", { type: "text/plain" })];
    fireEvent.drop(screen.getByTestId("photo-area"), { dataTransfer: { types: ["Files"], files } });
    expect(tiles()).toHaveLength(1);
    expect(screen.getByText("notes.txt: only JPEG, PNG, WebP and HEIC images can be added.")).toBeInTheDocument();
  });

  it("takes an image pasted while the dialog is open, and leaves a text paste to the field", () => {
    render(<CreateListingDialog isOpen onClose={() => undefined} onCreated={() => undefined} />);
    const text = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(text, { clipboardData: { files: [] } });
    act(() => void screen.getByLabelText("Title").dispatchEvent(text));
    expect(text.defaultPrevented).toBe(false);
    const picture = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(picture, { clipboardData: { files: [image("image.png")] } });
    act(() => void screen.getByLabelText("Title").dispatchEvent(picture));
    expect(picture.defaultPrevented).toBe(true);
    expect(tiles()).toHaveLength(1);
  });
});

describe("photos in Edit Listing", () => {
  it("shows the listing's photos and sends none when they are left alone", async () => {
    const onSaved = vi.fn();
    render(<EditListingDialog listing={LISTING} onClose={() => undefined} onSaved={onSaved} />);
    expect(tiles().map((tile) => tile.querySelector("img")?.getAttribute("src"))).toEqual(LISTING.photoUrls);
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Brass lamp" } });
    fireEvent.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(sent[0]?.body).toEqual({ title: "Brass lamp" });
  });

  it.each([
    ["a new main photo", () => fireEvent.click(screen.getByRole("button", { name: "Move photo 2 left" })), ["https://img.example/b.jpg", "https://img.example/a.jpg"]],
    ["every photo removed", () => {
      fireEvent.click(screen.getByRole("button", { name: "Remove photo 2" }));
      fireEvent.click(screen.getByRole("button", { name: "Remove photo 1" }));
    }, []],
  ])("sends the photos when changed: %s", async (_name, change, expected) => {
    const onSaved = vi.fn();
    render(<EditListingDialog listing={LISTING} onClose={() => undefined} onSaved={onSaved} />);
    change();
    fireEvent.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(sent[0]?.body).toEqual({ photoUrls: expected });
  });

  it("adds a dropped photo after the listing's own", async () => {
    const onSaved = vi.fn();
    render(<EditListingDialog listing={LISTING} onClose={() => undefined} onSaved={onSaved} />);
    fireEvent.drop(screen.getByTestId("photo-area"), { dataTransfer: { types: ["Files"], files: [image("c.png")] } });
    await answer(0);
    fireEvent.click(screen.getByRole("button", { name: "Save Changes" }));
    await waitFor(() => expect(onSaved).toHaveBeenCalled());
    expect(sent[0]?.body).toEqual({ photoUrls: [...(LISTING.photoUrls ?? []), stored(0)] });
  });
});
