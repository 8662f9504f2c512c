#include "automation.h"

// A release build carries no automation and takes no test switches.
namespace parcelwise::platform {

void enable_automation(WebKitWebContext*, const Identity&, std::function<WebKitWebView*()>) {}
void add_ready_probe(WebKitUserContentManager*) {}
std::optional<std::string> answer_file_dialog(std::string_view) { return std::nullopt; }

}  // namespace parcelwise::platform
