/*
 * Feeds argument lists to parse_command_line and checks the action chosen, the options filled in
 * and the refusal text. The table sends each list through one parameterised test, with a flag that
 * tells a release build from a test build. A separate test reads back the values that switches
 * store in the options. The last test checks usage_text, whose wording depends on the service
 * origin and on a flag that adds the test switches.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

namespace parcelwise {
namespace {

using Action = CommandLine::Action;

struct ArgumentsCase {
  std::vector<std::string_view> arguments;
  bool test_build;
  Action action;
  // Compared for refused lines too. A release that refuses --automation must leave this false,
  // while a test build that reads --automation and then refuses --bogus still has it true.
  bool automation = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ArgumentsCase. A failing case then reads, for example, --help --bogus (release).
void PrintTo(const ArgumentsCase& c, std::ostream* out) {
  for (auto argument : c.arguments) *out << argument << ' ';
  *out << (c.test_build ? "(test build)" : "(release)");
}

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(Arguments, ReleaseTakesOnlyHelpAndVersion) {
  const auto& c = GetParam();
  const CommandLine line = parse_command_line(c.arguments, c.test_build);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.options.automation, c.automation);
  // The refusal text must be there exactly when the action is refuse, so a refusal without a
  // reason fails here, and so does a reason without a refusal.
  EXPECT_EQ(line.refusal.empty(), c.action != Action::refuse);
}

// One unknown argument refuses the whole line, even after --help, and --version= does not count as
// --version. An empty list {} means no arguments and runs, while {""} holds one empty argument and
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arguments,
    ::testing::Values(ArgumentsCase{{}, false, Action::run}, ArgumentsCase{{"--help"}, false, Action::help},
                      ArgumentsCase{{"-h"}, false, Action::help}, ArgumentsCase{{"--version"}, false, Action::version},
                      // Help wins over version, whatever the order.
                      ArgumentsCase{{"--version", "--help"}, false, Action::help},
                      ArgumentsCase{{"--help", "--version"}, false, Action::help},
                      ArgumentsCase{{"--automation"}, false, Action::refuse},
                      ArgumentsCase{{"--ready-probe=print"}, false, Action::refuse},
                      ArgumentsCase{{"--file-dialog-answers=/tmp/answers"}, false, Action::refuse},
                      ArgumentsCase{{"--file-dialog-answers="}, true, Action::refuse},
                      ArgumentsCase{{"listings.csv"}, false, Action::refuse},
                      ArgumentsCase{{"--help", "--bogus"}, false, Action::refuse},
                      ArgumentsCase{{"--version="}, false, Action::refuse},
                      ArgumentsCase{{""}, false, Action::refuse},
                      ArgumentsCase{{"--automation"}, true, Action::run, true},
                      ArgumentsCase{{"--automation", "--ready-probe=exit"}, true, Action::run, true},
                      ArgumentsCase{{"--automation", "--bogus"}, true, Action::refuse, true}));

// GoogleTest names the table suite Cases/Arguments, so this plain TEST can use the name Arguments
// without mixing two fixtures in one suite.
TEST(Arguments, TestSwitchesReachTheLaunchOptions) {
  const std::vector<std::string_view> arguments{"--fail-description", "--ready-probe=print"};
  const CommandLine line = parse_command_line(arguments, true);
  EXPECT_TRUE(line.options.fail_description);
  EXPECT_EQ(line.options.ready_probe, LaunchOptions::ReadyProbe::print);
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--ready-probe=exit"}, true).options.ready_probe,
            LaunchOptions::ReadyProbe::exit);
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--ready-probe=painted-exit"}, true).options.ready_probe,
            LaunchOptions::ReadyProbe::painted_exit);
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--ready-probe=painted-print"}, true).options.ready_probe,
            LaunchOptions::ReadyProbe::painted_print);
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--ready-probe=painted-exit"}, false).action,
            CommandLine::Action::refuse);
  // The value is everything after the equals sign, so the space does not cut it short.
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--file-dialog-answers=/tmp/a b"}, true)
                .options.file_dialog_answers,
            "/tmp/a b");
}

TEST(Usage, SaysWhatStartsTheServiceOnlyWhenItCanBeStarted) {
  const Identity identity = app_identity();
  const std::string local = usage_text(identity, "http://127.0.0.1:8787", false);
  EXPECT_TRUE(local.starts_with("usage: parcelwise [--help | --version]\n")) << local;
  EXPECT_NE(local.find("http://127.0.0.1:8787"), std::string::npos);
  EXPECT_NE(local.find("PARCELWISE_DEMO_DATA=1"), std::string::npos);
  EXPECT_EQ(local.find("--automation"), std::string::npos);

  // With an origin on another host the text must still name that origin but not the service
  // program, which has no part in reaching it.
  const std::string remote = usage_text(identity, "https://listings.example.com", false);
  EXPECT_NE(remote.find("https://listings.example.com"), std::string::npos);
  EXPECT_EQ(remote.find("parcelwise-service"), std::string::npos);
  for (const std::string& text : {local, remote}) {
    EXPECT_NE(text.find("$XDG_CONFIG_HOME/parcelwise/token"), std::string::npos) << text;
  }
  EXPECT_NE(usage_text(identity, "http://127.0.0.1:18787", true).find("--automation"), std::string::npos);
}

}  // namespace
}  // namespace parcelwise
