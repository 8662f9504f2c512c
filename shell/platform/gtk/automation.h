#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Test builds launched with --file-dialog-answers=FILE: the answer a save or
// open dialog gets instead of being shown, as nobody is there to answer it.
// FILE's first line is the chosen path; an empty or missing FILE cancels.
// Each answer serves once (FILE is removed), and the question ("save NAME",
// "open") is written to FILE.asked for the test to read. Otherwise nullopt:
// the dialog is shown.
std::optional<std::string> answer_file_dialog(std::string_view question);

}  // namespace parcelwise::platform
