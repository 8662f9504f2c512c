#include "local_service.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "core/build_settings.h"
#include "core/local_service.h"
#include "developer_log.h"

namespace parcelwise::platform {
namespace {

using namespace std::chrono_literals;

// A first start creates the store; a demo start also fills it. Both take a
// fraction of this on a slow machine.
constexpr auto start_limit = 5s;
constexpr auto stop_limit = 3s;

void log_line(LogLevel level, const std::string& text) { developer_log()(level, text); }

// Runs in the child between fork and exec: only async-signal-safe calls. If
// the shell dies without stopping it (a crash, SIGKILL), the service goes
// too instead of holding the port for a shell that is gone.
void stop_with_parent(gpointer parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != static_cast<pid_t>(GPOINTER_TO_INT(parent))) _exit(0);
}

bool still_running(GSubprocess* process) { return g_subprocess_get_identifier(process) != nullptr; }

}  // namespace

std::unique_ptr<LocalService> LocalService::start_if_needed(std::string_view service_origin) {
  const auto plan = plan_service_launch(ServiceLaunchInputs{
      .origin = service_origin,
      .shell_executable = current_executable(),
      .install_bindir = build_settings::install_bindir,
      .demo_data_value = std::getenv(demo_data_variable),
      .answering = accepts_connections,
      .runnable = is_runnable_program,
  });
  if (const auto* none = std::get_if<NoServiceLaunch>(&plan)) {
    log_line(none->why == NoServiceLaunch::Why::no_program ? LogLevel::error : LogLevel::info, none->reason);
    return nullptr;
  }
  const auto& launch = std::get<ServiceLaunch>(plan);

  std::vector<const char*> argv;
  for (const auto& argument : launch.argv) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  GObjectPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE));
  g_subprocess_launcher_set_child_setup(launcher.get(), stop_with_parent, GINT_TO_POINTER(getpid()), nullptr);
  g_autoptr(GError) error = nullptr;
  GObjectPtr<GSubprocess> process(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error));
  if (!process) {
    log_line(LogLevel::error, "Could not start " + launch.argv.front() + ": " + error->message);
    return nullptr;
  }
  log_line(LogLevel::info, "Started " + launch.argv.front() + " (pid " + g_subprocess_get_identifier(process.get()) +
                               ") on " + launch.endpoint.address + ":" + std::to_string(launch.endpoint.port));

  auto service = std::unique_ptr<LocalService>(new LocalService(std::move(process), launch.endpoint));
  GSubprocess* started = service->process_.get();
  switch (wait_until_listening(launch.endpoint, start_limit, [started] { return still_running(started); })) {
    case ServiceWait::listening:
      return service;
    case ServiceWait::exited:
      log_line(LogLevel::error, "The listing service ended before it listened (see its messages above); "
                                "the page shows sample data");
      return nullptr;
    case ServiceWait::timed_out:
      log_line(LogLevel::error, "The listing service does not listen yet; the page may show sample data");
      return service;
  }
  return service;
}

LocalService::~LocalService() {
  GSubprocess* process = process_.get();
  if (!still_running(process)) return;
  // GSubprocess signals only a process it has not reaped yet, so this can
  // never reach another process that took over the id.
  g_subprocess_send_signal(process, SIGTERM);
  // The service closes its port at once but lets open connections finish,
  // and this process's network process keeps idle ones open until the shell
  // exits. So a closed port is the sign that it is stopping; waiting for the
  // process itself would only hold both up until those connections time out.
  if (poll_until(stop_limit, [&] { return !still_running(process) || !accepts_connections(endpoint_); })) {
    log_line(LogLevel::info, still_running(process) ? "The listing service is stopping"
                                                    : "Stopped the listing service");
    return;
  }
  log_line(LogLevel::error, "The listing service did not stop within 3 s; ending it");
  g_subprocess_force_exit(process);
  poll_until(stop_limit, [&] { return !still_running(process); });
}

}  // namespace parcelwise::platform
