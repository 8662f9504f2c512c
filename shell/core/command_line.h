#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app_description.h"
#include "launch_options.h"

namespace parcelwise {

// What the program was asked to do. A release build knows only --help and
// --version; a test build also reads its test switches.
struct CommandLine {
  enum class Action { run, help, version, refuse } action = Action::run;
  LaunchOptions options;
  std::string refusal;  // for Action::refuse: what was wrong, for the user
};

CommandLine parse_command_line(std::span<const std::string_view> arguments, bool test_build);

// The text --help prints.
std::string usage_text(const Identity& identity, std::string_view service_origin, bool test_build);

}  // namespace parcelwise
