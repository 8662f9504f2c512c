#pragma once

#include <string>

namespace parcelwise {

// How a test build was asked to start. A release build takes only --help and
// --version, and always starts with the defaults.
struct LaunchOptions {
  // Let WebDriver drive the window (test builds only).
  bool automation = false;
  // Make building the description fail, to check how start-up ends.
  bool fail_description = false;
  // Report when the first page's DOM is ready: print a line, or exit at once
  // (used by the start-up benchmark). The "painted" forms wait further, until
  // the Dashboard's figures are on screen, and print or exit then.
  enum class ReadyProbe { none, print, exit, painted_print, painted_exit } ready_probe = ReadyProbe::none;
  // A file that answers the save and open dialogs instead of the user, who
  // is absent in an automated run (test builds only; empty: real dialogs).
  std::string file_dialog_answers;
};

LaunchOptions& launch_options();

}  // namespace parcelwise
