// The service token the shell hands the page: where it is looked for, which
// files are refused, and how it reaches the page's marker.
#include "core/service_token.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace parcelwise {
namespace {

// 32 characters, so within the accepted 16 to 4096 on its own.
constexpr const char* kToken = "6f1c0b9e2d7a4c35b8e1f09a7d2c6e4b";

// A fresh directory for one test, removed with its contents when the object goes out of scope.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string; afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "pw-token-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports a failed removal without throwing, which matters in
    // a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::string& content, mode_t mode) const {
    const auto file = path_ / name;
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the mode changes and before a test reads it.
    std::ofstream(file, std::ios::binary) << content;
    // The mode is set explicitly because the umask would strip bits from a newly created file, and
    // the cases for group and others depend on exactly those bits.
    if (::chmod(file.c_str(), mode) != 0) throw std::runtime_error("chmod failed");
    return file;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(ServiceToken, LivesInTheUsersConfigurationFolder) {
  EXPECT_EQ(service_token_path("/home/ada/.cfg", "/home/ada"), std::filesystem::path("/home/ada/.cfg/parcelwise/token"));
  EXPECT_EQ(service_token_path(nullptr, "/home/ada"), std::filesystem::path("/home/ada/.config/parcelwise/token"));
  // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
  EXPECT_EQ(service_token_path("cfg", "/home/ada"), std::filesystem::path("/home/ada/.config/parcelwise/token"));
  // An empty variable counts as unset and falls back to the home folder. Without an absolute home
  // folder either, there is no path at all.
  EXPECT_EQ(service_token_path("", "/home/ada"), std::filesystem::path("/home/ada/.config/parcelwise/token"));
  EXPECT_EQ(service_token_path(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(service_token_path("", "relative"), std::nullopt);
}

TEST(ServiceToken, OnlyAPrivateFileWithOneTokenIsUsed) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    bool used;
    // Empty when the file is accepted and no log line is expected.
    std::string problem;  // part of the log line
  };
  const Case cases[] = {
      {"private, with a line break", std::string(kToken) + "\n", 0600, true, ""},
      {"owner read only, Windows line end", std::string(kToken) + "\r\n", 0400, true, ""},
      {"readable by the group", kToken, 0640, false, "chmod 600"},
      {"readable by everyone", kToken, 0644, false, "chmod 600"},
      {"writable by others", kToken, 0602, false, "chmod 600"},
      {"empty", "", 0600, false, "16 to 4096"},
      {"too short", "abc\n", 0600, false, "16 to 4096"},
      {"two tokens", std::string(kToken) + "\n" + kToken + "\n", 0600, false, "16 to 4096"},
      {"a space inside", std::string(kToken) + " x", 0600, false, "16 to 4096"},
  };
  // Numbers the files so that each case gets its own. Reusing one name would fail after the 0400
  // case, whose file an ordinary user cannot open for writing again.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.write("token" + std::to_string(++n), c.content, c.mode);
    const ServiceTokenFile read = read_service_token(file);
    EXPECT_EQ(read.token.has_value(), c.used);
    if (c.used) {
      EXPECT_EQ(*read.token, kToken);
    }
    if (c.problem.empty()) {
      EXPECT_EQ(read.problem, "");
    } else {
      EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
      EXPECT_NE(read.problem.find(file.string()), std::string::npos) << read.problem;
    }
    // Holds for refused files too: the two-token file has 66 characters, well within the length
    // limits, and is turned down for its content, yet the message must not quote it.
    EXPECT_EQ(read.problem.find(kToken), std::string::npos) << "the log line shows the token";
  }

  // No file, or no folder: no token and nothing to complain about.
  for (const auto& missing : {folder.path() / "absent", folder.path() / "absent" / "token"}) {
    const ServiceTokenFile read = read_service_token(missing);
    EXPECT_EQ(read.token, std::nullopt);
    EXPECT_EQ(read.problem, "");
  }
  // Unlike a missing file, a directory at the token's path is reported as a problem.
  const ServiceTokenFile folder_read = read_service_token(folder.path());
  EXPECT_EQ(folder_read.token, std::nullopt);
  EXPECT_NE(folder_read.problem, "");
}

TEST(ServiceToken, TheMarkerCarriesItAsAStringThatCannotBeBrokenOutOf) {
  // Without a token the marker is still defined, so the page can recognise the shell; its object
  // is just empty.
  EXPECT_EQ(desktop_marker_script(std::nullopt),
            "Object.defineProperty(window, '__DESKTOP_SHELL__', { value: Object.freeze({}), writable: false, "
            "enumerable: false, configurable: false });");
  EXPECT_EQ(desktop_marker_script(std::string("abc123-XYZ")),
            "Object.defineProperty(window, '__DESKTOP_SHELL__', { value: Object.freeze({ serviceToken: "
            "\"abc123\\u002dXYZ\" }), writable: false, enumerable: false, configurable: false });");
  // Quotes, backslashes and markup end up as escapes only.
  const std::string script = desktop_marker_script(std::string("a\"b'c\\d</script>e"));
  // The slash and angle brackets are escaped as well, so the text contains no closing script tag.
  EXPECT_NE(script.find("\"a\\u0022b\\u0027c\\u005cd\\u003c\\u002fscript\\u003ee\""), std::string::npos) << script;
}

}  // namespace
}  // namespace parcelwise
