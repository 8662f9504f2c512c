import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { ListingCard } from "./ListingCard";
import { freshSampleListings } from "./sampleListings";

afterEach(() => vi.useRealTimers());

it("keeps its layers in 3D only while lifted, and lets them settle before flattening", () => {
  vi.useFakeTimers();
  const noop = () => {};
  const { container } = render(
    <ListingCard listing={freshSampleListings()[0]} onView={noop} onEdit={noop} onDelete={noop} onMarkSold={noop} />,
  );
  const card = container.querySelector<HTMLElement>("[data-slot=tilt-card]")!;
  const body = container.querySelector<HTMLElement>("[data-slot=listing-card]")!;
  const flat = () => body.classList.contains("[transform-style:flat]");
  const lift = () => container.querySelector<HTMLElement>("h3")!.parentElement!.style.transform;

  expect(flat()).toBe(true);
  fireEvent.mouseEnter(card);
  expect(flat()).toBe(false);
  expect(lift()).toContain("translateZ(10px)");

  fireEvent.mouseLeave(card);
  expect(lift()).toContain("translateZ(0px)");
  act(() => vi.advanceTimersByTime(150));
  expect(flat()).toBe(false);
  // Back in before the layers settled, then out again: the wait starts over.
  fireEvent.mouseEnter(card);
  fireEvent.mouseLeave(card);
  act(() => vi.advanceTimersByTime(150));
  expect(flat()).toBe(false);
  act(() => vi.advanceTimersByTime(50));
  expect(flat()).toBe(true);
});
