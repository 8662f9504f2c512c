#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "core/app_description.h"

namespace parcelwise::platform {

// Test builds: lets WebDriver open a session on this process and hands it the
// main window's web view. Does nothing unless the build and the launch ask
// for automation.
void enable_automation(WebKitWebContext* context, const Identity& identity,
                       std::function<WebKitWebView*()> main_view);

// Test builds: reports the first page whose DOM is ready (after the page's
// own scripts have run) when --ready-probe was given; used by the start-up
// benchmark.
void add_ready_probe(WebKitUserContentManager* content);

}  // namespace parcelwise::platform
