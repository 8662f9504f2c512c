// What a change does to a stored template.
#pragma once

#include "records/records.h"

namespace pw {

// `listing_template` with every member that `changes` names set (an
// optional member to absent where it says so), stamped `now`.
ListingTemplate edit_template(ListingTemplate listing_template, const TemplateChanges& changes, Millis now);

// Active becomes inactive and back, stamped `now`.
ListingTemplate toggle_template_active(ListingTemplate listing_template, Millis now);

}  // namespace pw
