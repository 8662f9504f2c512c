// Cross-listing: one item (one pwid) listed on several marketplaces, at most
// one listing of it holding each marketplace.
#pragma once

#include <vector>

#include "records/records.h"

namespace pw {

// A listing that holds the item's place on its marketplace: anything but a
// sale or an end, which leave the marketplace free for a new listing.
bool holds_its_marketplace(const Listing& listing);

// Throws 400 for the source's own marketplace and 409 for a marketplace
// where the item (`item`: every listing with the source's pwid) already has
// a listing that holds it.
void check_cross_list(const Listing& source, const std::vector<Marketplace>& targets, const std::vector<Listing>& item);

// With inventory sync on, the listings of an item share its one unit, so
// once one of them sold the item is gone: publishing or relisting another
// of its listings would offer it for sale again. Throws 409 naming the sale
// ("This item sold on eBay on Dec 29, 2026"). With the switch off each
// listing is its own unit and nothing is refused here.
void check_item_unsold(const Listing& listing, const std::vector<Listing>& item, const Settings& settings);

// The draft that cross-listing `source` to `target` creates.
NewListing cross_listed_copy(const Listing& source, Marketplace target);

// What cross-listing writes: a draft per target, in the order given, each
// with `copy_event` as its CREATED entry, and `source_event` on the source.
struct CrossListing {
  std::vector<NewListing> copies;
  ListingEvent copy_event;
  ListingEvent source_event;
};

// check_cross_list(), then the drafts and their history entries.
CrossListing cross_list_listing(const Listing& source, const std::vector<Marketplace>& targets,
                                const std::vector<Listing>& item, Millis now);

}  // namespace pw
