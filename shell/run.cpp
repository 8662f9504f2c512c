#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_description.h"
#include "core/launch_options.h"
#include "core/startup_thread.h"
#include "platform/desktop_application.h"

namespace parcelwise {
namespace {

constexpr int failure_exit_status = 101;

// One line, so that whatever starts the program can show it as it is.
[[noreturn]] void fail(std::string_view message) {
  std::string line = "parcelwise: ";
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::exit(failure_exit_status);
}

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

void run() {
  platform::DesktopApplication application(app_identity(), launch_options());
  const AppDescription description = build_description_on_startup_thread();
  try {
    application.run(description);
  } catch (const std::exception& error) {
    fail(std::string("running the application failed: ") + error.what());
  }
}

LaunchOptions& launch_options() {
  static LaunchOptions options;
  return options;
}

}  // namespace parcelwise
