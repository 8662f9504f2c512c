#pragma once

#include <memory>
#include <stdexcept>

#include "core/app_description.h"
#include "core/launch_options.h"

namespace parcelwise::platform {

// The window, the web view or the event loop could not be brought up.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The desktop application as the window system sees it. Creating it touches
// no display; run() opens the main window and returns when the app ends.
class DesktopApplication {
 public:
  DesktopApplication(const Identity& identity, const LaunchOptions& options);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // Throws RunError. The description must outlive the call.
  void run(const AppDescription& description);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace parcelwise::platform
