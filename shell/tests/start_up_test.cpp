// How the real program ends when it cannot start: status 101 and one line on
// standard error, before any window.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int status = -1;
  std::string standard_error;
};

// Runs the shell without a display, so that reaching the window would show.
Outcome run_shell(const std::string& arguments) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY '" PW_SHELL_BINARY "' " + arguments + " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome outcome;
  if (!pipe) return outcome;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe)) outcome.standard_error += buffer.data();
  const int raw = pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

int line_count(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(StartUp, WithoutADisplayRunningFailsWithStatus101AndOneLine) {
  const Outcome outcome = run_shell("");
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(line_count(outcome.standard_error), 1) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("running the application failed"), std::string::npos)
      << outcome.standard_error;
}

TEST(StartUp, AFailureInsideTheDescriptionThreadEndsWith101BeforeAnyWindow) {
  if (!PW_AUTOMATION_BUILD) GTEST_SKIP() << "the failure hook exists only in test builds";
  const Outcome outcome = run_shell("--fail-description");
  EXPECT_EQ(outcome.status, 101);
  EXPECT_EQ(line_count(outcome.standard_error), 1) << outcome.standard_error;
  EXPECT_NE(outcome.standard_error.find("the generated application description failed during its creation"),
            std::string::npos)
      << outcome.standard_error;
}

// What the program says on standard output and error for these arguments,
// with or without a display: neither --help nor --version opens a window.
Outcome run_shell_both_streams(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" PW_SHELL_BINARY "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  Outcome outcome;
  if (!pipe) return outcome;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe)) outcome.standard_error += buffer.data();
  const int raw = pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

TEST(StartUp, AnswersHelpAndVersionAndRefusesAnythingElseWithStatus2) {
  const Outcome version = run_shell_both_streams("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.standard_error, "parcelwise " PW_PROJECT_VERSION "\n");

  const Outcome help = run_shell_both_streams("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.standard_error.rfind("usage: parcelwise", 0), 0u) << help.standard_error;

  for (const char* arguments : {"--bogus", "listings.csv", "--help --bogus"}) {
    const Outcome refused = run_shell_both_streams(arguments);
    EXPECT_EQ(refused.status, 2) << arguments;
    EXPECT_EQ(line_count(refused.standard_error), 2) << refused.standard_error;
    EXPECT_NE(refused.standard_error.find("parcelwise --help"), std::string::npos) << refused.standard_error;
  }
}

}  // namespace
