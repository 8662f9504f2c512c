import { render } from "@testing-library/react";
import { expect, it } from "vitest";
import type { ListingStatus, Marketplace } from "../api/records";
import { MarketplaceBadge, StatusBadge } from "./ListingBadges";

it.each([
  ["EBAY", "eBay", "rgb(0, 100, 210)", "rgba(0, 100, 210, 0.125)"],
  ["TIKTOK", "", "", ""],
  ["constructor", "", "", ""],
])("the marketplace badge for %j reads %j", (code, label, color, tint) => {
  const { container } = render(<MarketplaceBadge marketplace={code as Marketplace} />);
  const badge = container.firstElementChild as HTMLElement;
  expect(badge.textContent).toBe(label);
  expect(badge.style.color).toBe(color);
  expect(badge.style.backgroundColor).toBe(tint);
  expect((badge.firstElementChild as HTMLElement).style.backgroundColor).toBe(color);
});

it.each([
  ["SOLD", "Sold", "rgb(241, 196, 15)"],
  ["ARCHIVED", "", ""],
])("the status badge for %j reads %j", (code, label, color) => {
  const { container } = render(<StatusBadge status={code as ListingStatus} />);
  const badge = container.firstElementChild as HTMLElement;
  expect(badge.textContent).toBe(label);
  expect(badge.style.color).toBe(color);
  expect(badge.style.backgroundColor).toBe(color ? color.replace("rgb", "rgba").replace(")", ", 0.125)") : "");
});
