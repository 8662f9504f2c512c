/*
 * Turns the command line into launch options, builds the application description and hands it to
 * the desktop application. read_command_line has to come before run, because run passes the stored
 * options to the application and the startup thread reads fail_description from them. Help,
 * version and refused arguments end the process inside read_command_line, while a failed
 * description or an exception from the application's run goes through fail.
 */
#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "core/app_description.h"
#include "core/build_settings.h"
#include "core/command_line.h"
#include "core/launch_options.h"
#include "core/startup_thread.h"
#include "platform/desktop_application.h"

namespace parcelwise {
namespace {

constexpr int failure_exit_status = 101;

// One line, so that whatever starts the program can show it as it is.
[[noreturn]] void fail(std::string_view message) {
  std::string line = "parcelwise: ";
  // Each line break becomes one space, so "a\r\nb" is printed with two spaces between a and b.
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::exit(failure_exit_status);
}

// An exception_ptr gives no direct access to its exception, so it is thrown again here and sorted
// by the handlers.
std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

// The description is built on a thread of its own with a generous stack, and
// the main thread waits for it: the window is only made from a finished one.
AppDescription build_description_on_startup_thread() {
  // The lambda writes this local from the other thread, so run_on_thread must not return before
  // the lambda is done.
  std::optional<AppDescription> description;
  std::exception_ptr failure;
  try {
    failure = run_on_thread("app-description", startup_stack_size, [&] {
      if (launch_options().fail_description) {
        throw std::runtime_error("failure injected by the test build");
      }
      description = build_app_description();
    });
  } catch (const ThreadCreationError& error) {
    fail(std::string("unable to create thread with 8MiB stack: ") + error.what());
  }
  if (failure || !description) {
    fail("the generated application description failed during its creation: " +
         (failure ? describe(failure) : std::string("no description was produced")));
  }
  return std::move(*description);
}

}  // namespace

void read_command_line(int argc, char** argv) {
  // Skips the program name. With argc 0 both ends are argv, which gives an empty list instead of a
  // range that starts past its end.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parse_command_line(arguments, build_settings::automation);
  const Identity identity = app_identity();
  switch (line.action) {
    case CommandLine::Action::run:
      launch_options() = line.options;
      return;
    case CommandLine::Action::help:
      std::fputs(usage_text(identity, build_settings::service_origin, build_settings::automation).c_str(), stdout);
      std::exit(0);
    case CommandLine::Action::version:
      std::printf("%s %s\n", identity.package_name.c_str(), identity.version.c_str());
      std::exit(0);
    case CommandLine::Action::refuse:
      std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", identity.package_name.c_str(), line.refusal.c_str(),
                   identity.package_name.c_str());
      std::exit(2);
  }
}

void run() {
  platform::DesktopApplication application(app_identity(), launch_options());
  const AppDescription description = build_description_on_startup_thread();
  try {
    application.run(description);
  } catch (const std::exception& error) {
    fail(std::string("running the application failed: ") + error.what());
  }
}

// Created on first use and shared by every caller; it holds the defaults until read_command_line
// replaces the whole object.
LaunchOptions& launch_options() {
  static LaunchOptions options;
  return options;
}

}  // namespace parcelwise
