/*
 * Finds the user's token file, reads it through the shared secret-file reader, and builds the
 * script that hands the token to the page. Each step passes on an optional, so having no folder,
 * no file or a refused file ends in a marker without a token.
 */
#include "service_token.h"

#include <cctype>
#include <cstdio>

#include "common/secret_file.h"

namespace parcelwise {

std::optional<std::filesystem::path> service_token_path(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
  // Testing for a leading slash covers empty and relative values at once; either falls through to
  // HOME.
  if (xdg_config_home && *xdg_config_home == '/') {
    base = xdg_config_home;
  } else if (home && *home == '/') {
    base = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "parcelwise" / "token";
}

ServiceTokenFile read_service_token(const std::filesystem::path& file) {
  const std::string name = file.string();
  pw::SecretFile read = pw::read_secret_file(name, /*root_may_own=*/false);
  const std::string what = "The service token " + name;
  switch (read.problem) {
    case pw::SecretFileProblem::None:
      return {std::move(read.text), {}};
    case pw::SecretFileProblem::Missing:
      // Both fields stay empty, which tells a missing file apart from a refused one, where problem
      // is set.
      return {};
    case pw::SecretFileProblem::CannotRead:
      return {std::nullopt, "Cannot read the service token " + name + ": " + read.detail};
    case pw::SecretFileProblem::NotRegular:
      return {std::nullopt, what + " is not a regular file; it is not used"};
    case pw::SecretFileProblem::OtherOwner:
      return {std::nullopt, what + " belongs to another user; it is not used"};
    case pw::SecretFileProblem::OpenToOthers:
      return {std::nullopt, what + " has permissions " + read.detail +
                                ": others may read it, so it is not used; make it private with chmod 600 " + name};
    case pw::SecretFileProblem::BadText:
      return {std::nullopt,
              what + " must hold one line of 16 to 4096 visible characters, without spaces; it is not used"};
  }
  return {std::nullopt, what + " could not be used"};
}

std::string desktop_marker_script(const std::optional<std::string>& token) {
  // Without a token the marker is still an object, so the page's test for the shell holds either
  // way.
  std::string marker = "{}";
  if (token) {
    // Written as a JavaScript string with everything but letters and digits
    // escaped, so that no token can end the string early.
    marker = "{ serviceToken: \"";
    for (const unsigned char c : *token) {
      if (std::isalnum(c)) {
        marker += static_cast<char>(c);
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        marker += escaped;
      }
    }
    marker += "\" }";
  }
  // The front end tests whether the property exists and reads the token from
  // it; it cannot be replaced or removed.
  return "Object.defineProperty(window, '__DESKTOP_SHELL__', "
         "{ value: Object.freeze(" + marker + "), writable: false, enumerable: false, configurable: false });";
}

}  // namespace parcelwise
