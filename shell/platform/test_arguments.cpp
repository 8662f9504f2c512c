/*
 * Copies the recognised test switches from argv into the shared launch options and leaves the
 * other options as they were.
 */
#include "test_arguments.h"

#include <string_view>

#include "core/launch_options.h"

namespace parcelwise {

void read_test_arguments(int argc, char** argv) {
  LaunchOptions& options = launch_options();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--automation") options.automation = true;
    if (argument == "--fail-description") options.fail_description = true;
    // The later probe argument wins: print followed by exit leaves exit.
    if (argument == "--ready-probe=print") options.ready_probe = LaunchOptions::ReadyProbe::print;
    if (argument == "--ready-probe=exit") options.ready_probe = LaunchOptions::ReadyProbe::exit;
  }
}

}  // namespace parcelwise
