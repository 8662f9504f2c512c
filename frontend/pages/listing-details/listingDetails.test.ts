import { describe, expect, it } from "vitest";
import type { Listing, ListingEvent, ListingEventKind } from "../../api/records";
import { eventDetail, type EventDetail } from "./listingDetails";

const listing: Listing = {
  id: "362",
  listingId: "LS-20261201-0362",
  pwid: "PWID9",
  marketplace: "AMAZON",
  title: "Desk lamp",
  price: 20,
  condition: "GOOD",
  status: "ENDED",
};
const source: Listing = { ...listing, id: "361", listingId: "LS-20261130-0361", marketplace: "EBAY", status: "SOLD" };
const unnumbered: Listing = { ...source, id: "360", listingId: undefined };
const item = [source, listing, unnumbered];

const entry = (event: ListingEventKind, detail?: string): ListingEvent => ({ at: "2026-12-01T10:00:00Z", event, detail });

describe("a history entry's detail in words", () => {
  it.each<[string, ListingEvent, Listing, readonly Listing[] | undefined, EventDetail | undefined]>([
    ["marketplaces by their labels", entry("CROSS_LISTED", "MERCARI, FACEBOOK"), listing, item, { text: "Mercari, Facebook" }],
    ["one marketplace", entry("CROSS_LISTED", "EBAY"), listing, item, { text: "eBay" }],
    ["a marketplace this build does not know, as it came", entry("CROSS_LISTED", "MERCARI, ETSY"), listing, item, { text: "Mercari, ETSY" }],
    [
      "the source of a copy by its reference",
      entry("CREATED", "cross-listed from 361"),
      listing,
      item,
      { text: "Cross-listed from", link: { id: "361", label: "LS-20261130-0361" } },
    ],
    ["a source not among the item's listings, by its number", entry("CREATED", "cross-listed from 12"), listing, item, { text: "Cross-listed from listing 12" }],
    ["a source before the item's listings are in, by its number", entry("CREATED", "cross-listed from 361"), listing, undefined, { text: "Cross-listed from listing 361" }],
    ["a source without a reference, by its number", entry("CREATED", "cross-listed from 360"), listing, item, { text: "Cross-listed from listing 360" }],
    [
      "the sale that ended it, with its marketplace and reference",
      entry("ENDED_BY_SYNC", "sold as listing 361"),
      listing,
      item,
      { text: "Sold on eBay as", link: { id: "361", label: "LS-20261130-0361" } },
    ],
    ["a sale not among the item's listings, by its number", entry("ENDED_BY_SYNC", "sold as listing 12"), listing, item, { text: "Sold as listing 12" }],
    ["the sale's price and buyer", entry("SOLD"), { ...source, soldPrice: 17.5, soldTo: "Ada" }, item, { text: "$17.50 to Ada" }],
    ["the sale's price without a buyer", entry("SOLD"), { ...source, soldPrice: 110 }, item, { text: "$110.00" }],
    ["the sale's price in place of the service's detail", entry("SOLD", "to Ada"), { ...source, soldPrice: 17.5, soldTo: "Ada" }, item, { text: "$17.50 to Ada" }],
    ["a sale without its price: the service's detail", entry("SOLD", "to Ada"), source, item, { text: "to Ada" }],
    ["a sale without price or detail: nothing", entry("SOLD"), source, item, undefined],
    ["an edit's members by their field names", entry("UPDATED", "title, internalPalletId, costOfGoods"), listing, item, { text: "Title, Pallet, Cost of goods" }],
    ["an edit's member this build does not know, as it came", entry("UPDATED", "price, shippingWeight"), listing, item, { text: "Price, shippingWeight" }],
    ["a price change as it came", entry("PRICE_CHANGED", "$24.00 to $19.00: Slow seller"), listing, item, { text: "$24.00 to $19.00: Slow seller" }],
    ["an entry without a detail: nothing", entry("PUBLISHED"), listing, item, undefined],
    ["a detail only its own entry reads that way, as it came", entry("PUBLISHED", "sold as listing 361"), listing, item, { text: "sold as listing 361" }],
  ])("%s", (_name, event, shown, listings, expected) => {
    expect(eventDetail(event, shown, listings)).toEqual(expected);
  });
});
