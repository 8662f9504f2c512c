#include "automation.h"

// A release build carries no automation and takes no test switches.
namespace parcelwise::platform {

void enable_automation(WebKitWebContext*, const Identity&, std::function<WebKitWebView*()>) {}
void add_ready_probe(WebKitUserContentManager*) {}

}  // namespace parcelwise::platform
