#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace parcelwise {

// The access token of a listing service shared by a team lives in the
// user's configuration folder: $XDG_CONFIG_HOME/parcelwise/token (an
// absolute XDG_CONFIG_HOME only), else ~/.config/parcelwise/token. Nothing
// when neither variable gives a folder.
std::optional<std::filesystem::path> service_token_path(const char* xdg_config_home, const char* home);

struct ServiceTokenFile {
  // Sent as "Authorization: Bearer ..." when present.
  std::optional<std::string> token;
  // Why a file that exists was not used, for the developer log; empty when
  // the token was read or there is no file. Never holds the token.
  std::string problem;
};

// A missing file is no token and no problem: a service on this machine asks
// for none. A file that others may read or write, or that is not the user's
// own regular file, is refused as ssh refuses such a key; so is one that does
// not hold one line of 16 to 4096 visible characters.
ServiceTokenFile read_service_token(const std::filesystem::path& file);

// The script that marks the page as running inside the shell, defined before
// any of the page's scripts run; with a token, the marker carries it as
// `serviceToken` for the page's service client.
std::string desktop_marker_script(const std::optional<std::string>& token);

}  // namespace parcelwise
