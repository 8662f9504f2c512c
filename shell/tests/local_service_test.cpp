/*
 * Checks the steps that decide whether the shell starts its own service, and the wait that
 * follows. An origin is first reduced to a loopback endpoint or to nothing, then candidate program
 * paths and the argument list are built, and plan_service_launch combines these with a probe of
 * the port. The table for the plan replaces the port probe and the file check with callbacks, so
 * no process is started. The wait is tested against a real loopback socket whose port is reserved
 * before anyone listens on it.
 */
#include "core/local_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <variant>

namespace parcelwise {
namespace {

using namespace std::chrono_literals;

struct OriginCase {
  const char* origin;
  // std::nullopt means that no service may be started for this origin.
  std::optional<LocalServiceEndpoint> endpoint;
};

void PrintTo(const OriginCase& c, std::ostream* out) { *out << c.origin; }

class ServiceOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(ServiceOrigin, IsStartedOnlyOnThisMachineOverPlainHttp) {
  EXPECT_EQ(local_service_endpoint(GetParam().origin), GetParam().endpoint);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, ServiceOrigin,
    ::testing::Values(OriginCase{"http://127.0.0.1:8787", LocalServiceEndpoint{"127.0.0.1", 8787}},
                      OriginCase{"http://127.0.0.1:18787", LocalServiceEndpoint{"127.0.0.1", 18787}},
                      OriginCase{"http://localhost:8787", LocalServiceEndpoint{"127.0.0.1", 8787}},
                      OriginCase{"HTTP://LocalHost:8787", LocalServiceEndpoint{"127.0.0.1", 8787}},
                      OriginCase{"http://127.10.20.30:9000", LocalServiceEndpoint{"127.10.20.30", 9000}},
                      OriginCase{"http://127.0.0.1", LocalServiceEndpoint{"127.0.0.1", 80}},
                      OriginCase{"http://127.0.0.1:65535", LocalServiceEndpoint{"127.0.0.1", 65535}}));

INSTANTIATE_TEST_SUITE_P(
    ElsewhereOrNotStartable, ServiceOrigin,
    ::testing::Values(OriginCase{"https://listings.example.com", std::nullopt},
                      OriginCase{"http://listings.example.com:8787", std::nullopt},
                      // The service speaks no TLS: an https server on loopback is not ours.
                      OriginCase{"https://127.0.0.1:8787", std::nullopt},
                      OriginCase{"https://localhost", std::nullopt},
                      OriginCase{"http://192.168.1.20:8787", std::nullopt},
                      OriginCase{"http://0.0.0.0:8787", std::nullopt},
                      OriginCase{"http://128.0.0.1:8787", std::nullopt}));

// The host is compared whole, so a loopback address as a mere prefix or as user information does
// not count. User information is refused even when the real host is loopback. Shortened and octal
// spellings are refused too, although some resolvers read 127.1 and 0177.0.0.1 as 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(
    LookAlikes, ServiceOrigin,
    ::testing::Values(OriginCase{"http://localhost.example.com:8787", std::nullopt},
                      OriginCase{"http://127.0.0.1.example.com:8787", std::nullopt},
                      OriginCase{"http://127.0.0.1@evil.example.com:8787", std::nullopt},
                      OriginCase{"http://evil.example.com@127.0.0.1:8787", std::nullopt},
                      OriginCase{"http://127.1:8787", std::nullopt},
                      OriginCase{"http://0177.0.0.1:8787", std::nullopt},
                      OriginCase{"http://127.0.0.256:8787", std::nullopt},
                      OriginCase{"http://127.0.0.1.:8787", std::nullopt},
                      OriginCase{"http://[::1]:8787", std::nullopt}));

// An origin is scheme, host and port with nothing after them, so a path or a query is refused. The
// port must be plain decimal from 1 to 65535 without sign or leading zero; 65536 would wrap to 0
// in the 16-bit port field.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ServiceOrigin,
    ::testing::Values(OriginCase{"", std::nullopt}, OriginCase{"http://", std::nullopt},
                      OriginCase{"127.0.0.1:8787", std::nullopt},
                      OriginCase{"ftp://127.0.0.1:8787", std::nullopt},
                      OriginCase{"http://127.0.0.1:8787/pwise", std::nullopt},
                      OriginCase{"http://127.0.0.1:8787?x", std::nullopt},
                      OriginCase{"http://127.0.0.1:", std::nullopt},
                      OriginCase{"http://127.0.0.1:0", std::nullopt},
                      OriginCase{"http://127.0.0.1:65536", std::nullopt},
                      OriginCase{"http://127.0.0.1:+80", std::nullopt},
                      OriginCase{"http://127.0.0.1:08787", std::nullopt},
                      OriginCase{"http://127.0.0.1:87a", std::nullopt},
                      OriginCase{"http://127.0.0.1:8787:1", std::nullopt}));

TEST(ServiceProgram, IsLookedForBesideTheShellThenInTheInstallBindir) {
  using Paths = std::vector<std::filesystem::path>;
  // Order matters, since the earlier path is preferred when both can be run.
  EXPECT_EQ(service_program_candidates("/opt/pw/bin/parcelwise", "/usr/bin"),
            (Paths{"/opt/pw/bin/parcelwise-service", "/usr/bin/parcelwise-service"}));
  EXPECT_EQ(service_program_candidates("/usr/bin/parcelwise", "/usr/bin"), (Paths{"/usr/bin/parcelwise-service"}));
  // The folders are compared after normalising, so /usr/./bin/ counts as /usr/bin and the program
  // is listed once.
  EXPECT_EQ(service_program_candidates("/usr/bin/parcelwise", "/usr/./bin/"), (Paths{"/usr/bin/parcelwise-service"}));
  // A test build names no bindir; an unreadable executable leaves the bindir.
  EXPECT_EQ(service_program_candidates("/work/build-test/shell/parcelwise", ""),
            (Paths{"/work/build-test/shell/parcelwise-service"}));
  EXPECT_EQ(service_program_candidates("", "/usr/local/bin"), (Paths{"/usr/local/bin/parcelwise-service"}));
  // Relative folders would depend on where the user happened to start it.
  EXPECT_EQ(service_program_candidates("parcelwise", "bin"), Paths{});
}

// The list is a full argv with the program itself in front. The seed value comes last, and both
// this test and the ServicePlan test read it with back().
TEST(ServiceArguments, ListenWhereTheOriginPointsAndSeedDemoDataOnlyWhenAsked) {
  const LocalServiceEndpoint endpoint{"127.0.0.1", 8787};
  EXPECT_EQ(service_arguments("/usr/bin/parcelwise-service", endpoint, false),
            (std::vector<std::string>{"/usr/bin/parcelwise-service", "--host", "127.0.0.1", "--port", "8787",
                                      "--seed", "none"}));
  EXPECT_EQ(service_arguments("/usr/bin/parcelwise-service", endpoint, true).back(), "demo");

  // Only the exact text 1 turns demo data on; spaces are not trimmed and other affirmative words
  // do not count.
  for (const char* value : {"1"}) EXPECT_TRUE(demo_data_requested(value)) << value;
  for (const char* value : {"", "0", "yes", "true", " 1", "1 ", "11"}) EXPECT_FALSE(demo_data_requested(value)) << value;
  // A null pointer is what getenv gives for a variable that is not set, so it has to be accepted
  // and mean no.
  EXPECT_FALSE(demo_data_requested(nullptr));
}

// The whole decision, with the machine's answers faked.
struct PlanCase {
  const char* name;
  const char* origin;
  bool answering;
  // Full paths that the faked file check reports as runnable; anything else counts as not
  // runnable.
  std::set<std::string> runnable;
  const char* demo;
  // Either the program started, or why nothing is.
  std::optional<std::string> program;
  // Read only when program is empty. The remote case relies on this default, and demo_when_asked
  // spells it out just to reach the field after it.
  NoServiceLaunch::Why why = NoServiceLaunch::Why::remote_origin;
  bool demo_seeded = false;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class ServicePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ServicePlan, StartsOnlyWhatIsMissingAndOnlyFromTrustedFolders) {
  const PlanCase& c = GetParam();
  // Counts calls of the faked port probe; the comma expression below adds one and then returns the
  // prepared answer.
  int probes = 0;
  const auto plan = plan_service_launch(ServiceLaunchInputs{
      .origin = c.origin,
      .shell_executable = "/opt/pw/bin/parcelwise",
      .install_bindir = "/usr/bin",
      .demo_data_value = c.demo,
      .answering = [&](const LocalServiceEndpoint&) { return ++probes, c.answering; },
      .runnable = [&](const std::filesystem::path& path) { return c.runnable.contains(path.string()); },
  });
  if (c.program) {
    const auto* launch = std::get_if<ServiceLaunch>(&plan);
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch->argv.front(), *c.program);
    EXPECT_EQ(launch->argv.back(), c.demo_seeded ? "demo" : "none");
    EXPECT_EQ(launch->endpoint, (LocalServiceEndpoint{"127.0.0.1", 8787}));
  } else {
    const auto* none = std::get_if<NoServiceLaunch>(&plan);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->why, c.why);
    EXPECT_FALSE(none->reason.empty());
  }
  // A remote service is never even probed from start-up.
  if (std::string_view(c.origin).starts_with("https://")) {
    EXPECT_EQ(probes, 0);
  }
}

// Both candidate paths can be run, so cases using this set show which one is preferred, or that
// something else keeps the service from starting.
const std::set<std::string> both = {"/opt/pw/bin/parcelwise-service", "/usr/bin/parcelwise-service"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ServicePlan,
    ::testing::Values(
        PlanCase{"remote", "https://listings.example.com", false, both, "1", std::nullopt},
        PlanCase{"already_running", "http://127.0.0.1:8787", true, both, "1", std::nullopt,
                 NoServiceLaunch::Why::already_running},
        PlanCase{"beside_the_shell_first", "http://127.0.0.1:8787", false, both, nullptr,
                 "/opt/pw/bin/parcelwise-service"},
        PlanCase{"then_the_bindir", "http://localhost:8787", false, {"/usr/bin/parcelwise-service"}, nullptr,
                 "/usr/bin/parcelwise-service"},
        PlanCase{"demo_when_asked", "http://127.0.0.1:8787", false, both, "1", "/opt/pw/bin/parcelwise-service",
                 NoServiceLaunch::Why::remote_origin, true},
        PlanCase{"no_program", "http://127.0.0.1:8787", false, {}, nullptr, std::nullopt,
                 NoServiceLaunch::Why::no_program}),
    [](const auto& info) { return std::string(info.param.name); });

// A listening socket on a free loopback port, closed when it goes.
class Listener {
 public:
  // Binding reserves the port without listening on it, so connections are refused until listen_now
  // is called.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which asks the kernel to pick a free one; getsockname then reads
    // back which one it was.
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { close(fd_); }
  // ASSERT_EQ needs a function that returns void, and a failure leaves only this helper, not the
  // calling test. The kernel completes connections up to the backlog on its own, so nobody has to
  // call accept.
  void listen_now() { ASSERT_EQ(listen(fd_, 4), 0); }
  LocalServiceEndpoint endpoint() const { return {"127.0.0.1", port_}; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// The last argument of wait_until_listening tells whether the process is still alive. False must
// end the wait at once with exited; true on a silent port must run into the 100 ms limit.
TEST(ServiceWait, EndsAsSoonAsThePortAnswersOrTheProcessEnds) {
  Listener bound_only;  // holds a port on which nobody listens
  const auto endpoint = bound_only.endpoint();
  EXPECT_FALSE(accepts_connections(endpoint));

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_until_listening(endpoint, 2s, [] { return false; }), ServiceWait::exited);
  EXPECT_EQ(wait_until_listening(endpoint, 100ms, [] { return true; }), ServiceWait::timed_out);
  // The thread uses bound_only by reference, so it has to be joined before the socket goes. The
  // check before the join is an EXPECT for the same reason: an ASSERT could return early and
  // destroy a joinable thread, which ends the program.
  std::thread late([&] {
    std::this_thread::sleep_for(150ms);
    bound_only.listen_now();
  });
  EXPECT_EQ(wait_until_listening(endpoint, 5s, [] { return true; }), ServiceWait::listening);
  late.join();
  // Neither the ended process nor the late listener cost the full limits.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(accepts_connections(endpoint));
}

}  // namespace
}  // namespace parcelwise
