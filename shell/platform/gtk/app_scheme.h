#pragma once

#include <webkit2/webkit2.h>

#include "core/app_description.h"

namespace parcelwise::platform {

// Serves the embedded front end on the app's own scheme to every web view of
// the context, and marks the scheme secure so the page is a secure context.
void register_app_scheme(WebKitWebContext* context, const AppDescription& description);

}  // namespace parcelwise::platform
