/*
 * Decides whether a service has to be started for an origin, and offers the probes that decision
 * and the wait after it rely on. plan_service_launch turns the origin into a loopback endpoint,
 * asks whether something answers there, then takes the first runnable candidate and builds its
 * arguments. It reaches the network and the disk through the two callbacks in its inputs;
 * accepts_connections and is_runnable_program have matching signatures. Once a process has been
 * started, wait_until_listening polls the same endpoint. No state is kept between calls.
 */
#include "local_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

namespace parcelwise {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Whole decimal text of 1 to `max_digits` digits, no sign, no leading zero.
std::optional<unsigned> plain_number(std::string_view text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit without an error, so "80a" is caught by comparing the
  // end pointer.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 127.x.x.x written as four plain decimal parts. Shortened and octal forms
// ("127.1", "0177.0.0.1") are refused rather than guessed at.
bool is_loopback_ipv4(std::string_view host) {
  std::vector<unsigned> parts;
  for (;;) {
    const std::size_t dot = host.find('.');
    // On the last part dot is npos, and substr then takes all that is left. A trailing dot, as in
    // "127.0.0.1.", leaves an empty fifth part, which plain_number refuses.
    const auto value = plain_number(host.substr(0, dot), 3);
    if (!value || *value > 255) return false;
    parts.push_back(*value);
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts.size() == 4 && parts[0] == 127;
}

int connect_once(const LocalServiceEndpoint& endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  if (inet_pton(AF_INET, endpoint.address.c_str(), &address.sin_addr) != 1) return -1;
  const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return -1;
  const int result = connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Nothing is sent: whether the connection was accepted is the whole answer, so the socket is
  // closed at once and each probe leaves no descriptor open.
  close(socket_fd);
  return result;
}

}  // namespace

std::optional<LocalServiceEndpoint> local_service_endpoint(std::string_view origin) {
  constexpr std::string_view scheme = "http://";
  if (origin.size() < scheme.size() || lower(origin.substr(0, scheme.size())) != scheme) {
    return std::nullopt;
  }
  std::string_view authority = origin.substr(scheme.size());
  // An origin has no user, path, query or fragment; anything else is not one.
  if (authority.find_first_of("@/?#[]") != std::string_view::npos) return std::nullopt;

  std::uint16_t port = 80;
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    // Splitting at the first colon leaves "1:2" as the port text of "localhost:1:2", and an empty
    // text for "localhost:"; plain_number refuses both.
    const auto value = plain_number(authority.substr(colon + 1), 5);
    if (!value || *value == 0 || *value > 65535) return std::nullopt;
    port = static_cast<std::uint16_t>(*value);
    authority = authority.substr(0, colon);
  }
  const std::string host = lower(authority);
  if (host == "localhost") return LocalServiceEndpoint{"127.0.0.1", port};
  if (is_loopback_ipv4(host)) return LocalServiceEndpoint{host, port};
  return std::nullopt;
}

std::vector<std::filesystem::path> service_program_candidates(
    const std::filesystem::path& shell_executable, const std::filesystem::path& install_bindir) {
  std::vector<std::filesystem::path> candidates;
  const auto add = [&](const std::filesystem::path& folder) {
    if (folder.empty() || !folder.is_absolute()) return;
    // Normalising the text lets the search below see "/usr/bin/../bin" and "/usr/bin" as one
    // folder. Symbolic links are not resolved, since the disk is not read here.
    auto candidate = (folder / service_program_name).lexically_normal();
    if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
      candidates.push_back(std::move(candidate));
    }
  };
  if (shell_executable.has_parent_path()) add(shell_executable.parent_path());
  add(install_bindir);
  return candidates;
}

// The match is exact: an unset variable (null), "true" and "01" all mean no demo data.
bool demo_data_requested(const char* value) { return value && std::string_view(value) == "1"; }

std::vector<std::string> service_arguments(const std::filesystem::path& program,
                                           const LocalServiceEndpoint& endpoint, bool demo_data) {
  return {program.string(), "--host", endpoint.address, "--port", std::to_string(endpoint.port),
          "--seed",         demo_data ? "demo" : "none"};
}

std::variant<ServiceLaunch, NoServiceLaunch> plan_service_launch(const ServiceLaunchInputs& inputs) {
  using Why = NoServiceLaunch::Why;
  const auto endpoint = local_service_endpoint(inputs.origin);
  if (!endpoint) {
    return NoServiceLaunch{Why::remote_origin,
                           "The listing service " + std::string(inputs.origin) + " is not on this machine"};
  }
  const std::string where = endpoint->address + ":" + std::to_string(endpoint->port);
  // Asked before the search for a program, so a service that already holds the port is used and no
  // second one is planned. Both callbacks must be set, as calling an empty std::function throws.
  if (inputs.answering(*endpoint)) {
    return NoServiceLaunch{Why::already_running, "Using the listing service already running at " + where};
  }
  const auto candidates = service_program_candidates(inputs.shell_executable, inputs.install_bindir);
  for (const auto& candidate : candidates) {
    if (inputs.runnable(candidate)) {
      return ServiceLaunch{*endpoint,
                           service_arguments(candidate, *endpoint, demo_data_requested(inputs.demo_data_value))};
    }
  }
  std::string looked_in;
  // Every candidate failed to run; the list goes into the reason so the log shows where to put the
  // program.
  for (const auto& candidate : candidates) looked_in += (looked_in.empty() ? "" : ", ") + candidate.string();
  return NoServiceLaunch{Why::no_program, "Nothing answers at " + where + " and no " +
                                              std::string(service_program_name) + " was found (looked for " +
                                              (looked_in.empty() ? std::string("none") : looked_in) + ")"};
}

std::filesystem::path current_executable() {
  // The error_code overload reports failure without throwing. The empty path returned then has no
  // parent, so service_program_candidates goes on with the install folder alone.
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

bool is_runnable_program(const std::filesystem::path& path) {
  std::error_code error;
  // Directories usually carry the execute bit too, so access() alone would let one through.
  return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

bool accepts_connections(const LocalServiceEndpoint& endpoint) { return connect_once(endpoint) == 0; }

bool poll_until(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  constexpr int poll_interval_ms = 10;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Checked before the clock, so even a limit of zero gets one attempt, and success on the last
    // round still counts.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    // With no descriptors, poll is simply a sleep of 10 ms.
    poll(nullptr, 0, poll_interval_ms);
  }
}

ServiceWait wait_until_listening(const LocalServiceEndpoint& endpoint, std::chrono::milliseconds limit,
                                 const std::function<bool()>& running) {
  std::optional<ServiceWait> outcome;
  poll_until(limit, [&] {
    // The connection is tried first; running is asked after a failed attempt. If neither settles
    // it before the limit, outcome stays empty and becomes timed_out.
    if (accepts_connections(endpoint)) outcome = ServiceWait::listening;
    else if (!running()) outcome = ServiceWait::exited;
    return outcome.has_value();
  });
  return outcome.value_or(ServiceWait::timed_out);
}

}  // namespace parcelwise
