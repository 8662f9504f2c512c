#pragma once

#include <webkit2/webkit2.h>

#include "core/app_description.h"

namespace parcelwise::platform {

// Every download of the context goes through the core's download policy:
// the page's own CSV export is saved where the user says in a save dialog,
// anything else is refused.
void handle_downloads(WebKitWebContext* context, const AppDescription& description);

}  // namespace parcelwise::platform
