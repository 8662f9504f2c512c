#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "core/app_description.h"
#include "core/navigation_policy.h"

namespace parcelwise::platform {

// The web context every view of the app shares: the app's scheme, the
// sandbox, and no download but the page's own export.
void prepare_web_context(WebKitWebContext* context, const AppDescription& description);

// The origins the main window may show: the app's own, and the dev server's
// in a development build.
NavigationPolicy navigation_policy_for(const AppDescription& description);

// The address the main window opens first.
std::string start_url(const AppDescription& description);

// The main window's web view with every setting and policy of the app.
// `on_close` runs when the page (or WebDriver) asks to close the window.
WebKitWebView* create_web_view(WebKitWebContext* context, const AppDescription& description,
                               bool controlled_by_automation, std::function<void()> on_close);

}  // namespace parcelwise::platform
