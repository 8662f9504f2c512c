#include "rules/cross_list.h"

#include <cctype>
#include <string>

#include "records/errors.h"
#include "records/listing.h"
#include "rules/history.h"

namespace pw {

bool holds_its_marketplace(const Listing& listing) {
  return listing.status != ListingStatus::Sold && listing.status != ListingStatus::Ended;
}

void check_cross_list(const Listing& source, const std::vector<Marketplace>& targets,
                      const std::vector<Listing>& item) {
  for (auto target : targets) {
    if (target == source.marketplace) {
      throw bad_request("The listing is already on " + std::string(label(target)));
    }
  }
  for (auto target : targets) {
    for (const auto& other : item) {
      if (other.marketplace == target && holds_its_marketplace(other)) {
        std::string status(label(other.status));
        status[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(status[0])));
        throw conflict("Item " + source.pwid + " is already listed on " + std::string(label(target)) + " (" + status +
                       ")");
      }
    }
  }
}

void check_item_unsold(const Listing& listing, const std::vector<Listing>& item, const Settings& settings) {
  if (!settings.automation.inventory_sync) return;
  for (const auto& other : item) {
    if (other.id == listing.id || other.status != ListingStatus::Sold) continue;
    std::string message = "This item sold on " + std::string(label(other.marketplace));
    if (other.sold_at) message += " on " + display_day(*other.sold_at);
    throw conflict(message);
  }
}

NewListing cross_listed_copy(const Listing& source, Marketplace target) {
  NewListing copy;
  for_each_caller_member([&](const auto& member) {
    if (member.has(kCrossListed)) copy.*member.field = source.*member.field;
  });
  copy.marketplace = target;
  return copy;
}

CrossListing cross_list_listing(const Listing& source, const std::vector<Marketplace>& targets,
                                const std::vector<Listing>& item, Millis now) {
  check_cross_list(source, targets, item);
  CrossListing plan;
  for (auto target : targets) plan.copies.push_back(cross_listed_copy(source, target));
  // A listing stored before a rule existed may break it; its copies would
  // be new listings that break it.
  if (auto problem = plan.copies.empty() ? std::nullopt : listing_problem(plan.copies.front())) {
    throw conflict("The listing cannot be cross-listed as it is: " + *problem);
  }
  plan.copy_event = {now, ListingEventKind::Created, cross_listed_from_detail(source)};
  plan.source_event = {now, ListingEventKind::CrossListed, cross_listed_detail(targets)};
  return plan;
}

}  // namespace pw
