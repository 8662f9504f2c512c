#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace parcelwise {

// The program that serves the listing operations; it ships beside the shell.
inline constexpr std::string_view service_program_name = "parcelwise-service";

// Where a service on this machine listens: an IPv4 loopback address and a
// port, as the shell binds and probes them.
struct LocalServiceEndpoint {
  std::string address;
  std::uint16_t port = 0;
  bool operator==(const LocalServiceEndpoint&) const = default;
};

// The endpoint of a service origin that names this machine over plain HTTP
// ("localhost" or 127.x.x.x); nothing for any other origin, which the shell
// never starts anything for. The service speaks no TLS, so an https origin on
// loopback is someone else's server.
std::optional<LocalServiceEndpoint> local_service_endpoint(std::string_view origin);

// Where the service program may be, in the order it is looked for: beside
// the shell's own executable (an installed copy, or a staged build), then in
// the install prefix's bindir. An empty or relative entry is skipped.
std::vector<std::filesystem::path> service_program_candidates(
    const std::filesystem::path& shell_executable, const std::filesystem::path& install_bindir);

// Demo data only when the user asks for it: PARCELWISE_DEMO_DATA=1.
inline constexpr const char* demo_data_variable = "PARCELWISE_DEMO_DATA";
bool demo_data_requested(const char* value);

// The service's argument vector (program first). Its store stays where the
// service keeps it by default, in the user's data folder.
std::vector<std::string> service_arguments(const std::filesystem::path& program,
                                           const LocalServiceEndpoint& endpoint, bool demo_data);

struct ServiceLaunch {
  LocalServiceEndpoint endpoint;
  std::vector<std::string> argv;
};

// Nothing is started; `reason` says why, for the developer log.
struct NoServiceLaunch {
  enum class Why { remote_origin, already_running, no_program } why;
  std::string reason;
};

struct ServiceLaunchInputs {
  std::string_view origin;
  std::filesystem::path shell_executable;
  std::filesystem::path install_bindir;  // empty: look beside the shell only
  const char* demo_data_value = nullptr;
  // Whether something accepts connections at the endpoint right now.
  std::function<bool(const LocalServiceEndpoint&)> answering;
  // Whether a candidate is a program that can be run.
  std::function<bool(const std::filesystem::path&)> runnable;
};

// Whether the shell starts a service, and how.
std::variant<ServiceLaunch, NoServiceLaunch> plan_service_launch(const ServiceLaunchInputs& inputs);

// The executable of this process, or an empty path when it cannot be read.
std::filesystem::path current_executable();

// A regular file that this user may execute.
bool is_runnable_program(const std::filesystem::path& path);

// One connection attempt; loopback refuses or accepts at once.
bool accepts_connections(const LocalServiceEndpoint& endpoint);

enum class ServiceWait { listening, exited, timed_out };

// Checks `done` every few milliseconds until it holds (true) or `limit` has
// passed (false).
bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& done);

// Polls the endpoint every few milliseconds until it accepts a connection,
// the process stops (`running` turns false) or `limit` has passed.
ServiceWait wait_until_listening(const LocalServiceEndpoint& endpoint, std::chrono::milliseconds limit,
                                 const std::function<bool()>& running);

}  // namespace parcelwise
