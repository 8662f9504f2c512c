// What each change writes into a listing's history: the detail texts of its
// entries. The entries themselves come with the writes of lifecycle.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/records.h"

namespace pw {

// "19.99 to 17.99", and ": reason" when one was given.
std::string price_change_detail(double from, double to, const std::optional<std::string>& reason);

// On a listing that inventory sync ended: which listing's sale ended it.
std::string ended_by_sync_detail(const Listing& sold);

// On the source of a cross-listing: "AMAZON, MERCARI".
std::string cross_listed_detail(const std::vector<Marketplace>& targets);

// On each draft that cross-listing created.
std::string cross_listed_from_detail(const Listing& source);

// The wire names of the members that differ, for an update's history entry;
// empty when nothing differs.
std::string changed_members(const Listing& before, const Listing& after);

}  // namespace pw
