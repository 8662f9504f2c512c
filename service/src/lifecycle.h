// Which statuses each life-cycle action may start from, and where it leads.
//   publish:  DRAFT or ENDED     -> ACTIVE
//   sold:     ACTIVE or RELISTED -> SOLD
//   end:      ACTIVE or RELISTED -> ENDED
//   relist:   ENDED              -> RELISTED
// SOLD is final, and nothing leads back to DRAFT, so a listing that is not a
// draft has been published at least once.
#pragma once

#include <string>

#include "records.h"
#include "store.h"

namespace pw {

constexpr bool action_allowed(ListingAction action, ListingStatus from) {
  switch (action) {
    case ListingAction::Publish:
      return from == ListingStatus::Draft || from == ListingStatus::Ended;
    case ListingAction::MarkSold:
    case ListingAction::End:
      return from == ListingStatus::Active || from == ListingStatus::Relisted;
    case ListingAction::Relist:
      return from == ListingStatus::Ended;
  }
  return false;
}

constexpr ListingStatus action_result(ListingAction action) {
  switch (action) {
    case ListingAction::Publish:
      return ListingStatus::Active;
    case ListingAction::MarkSold:
      return ListingStatus::Sold;
    case ListingAction::End:
      return ListingStatus::Ended;
    case ListingAction::Relist:
      return ListingStatus::Relisted;
  }
  return ListingStatus::Draft;
}

inline std::string refusal_message(ListingAction action, ListingStatus from) {
  const char* verb = "";
  switch (action) {
    case ListingAction::Publish:
      verb = "published";
      break;
    case ListingAction::MarkSold:
      verb = "marked sold";
      break;
    case ListingAction::End:
      verb = "ended";
      break;
    case ListingAction::Relist:
      verb = "relisted";
      break;
  }
  return "A listing in status " + std::string(code(from)) + " cannot be " + verb;
}

}  // namespace pw
