#pragma once

#include <webkit2/webkit2.h>

namespace parcelwise::platform {

// Answers the page's alert, confirm, prompt and before-unload dialogs with a
// native modal dialog of the window, titled with the product name.
gboolean show_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, const char* title);

}  // namespace parcelwise::platform
