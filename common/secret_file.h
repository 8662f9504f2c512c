// A secret kept in a file of its own, such as the access token of a listing
// service shared by a team: read only when the file is the user's own,
// regular, and private, as ssh refuses a key that others may read. Used by
// the service for its token and by the shell for the token it sends.
#pragma once

#include <optional>
#include <string>

namespace pw {

enum class SecretFileProblem {
  None,
  Missing,       // no such file (or a folder on its path is none)
  CannotRead,    // opening or reading failed otherwise
  NotRegular,    // a folder, a device, a pipe...
  OtherOwner,    // belongs to another user
  OpenToOthers,  // others may read or write it
  BadText,       // not one line of 16 to 4096 visible characters
};

struct SecretFile {
  // The secret, without its line end; only when `problem` is None.
  std::optional<std::string> text;
  SecretFileProblem problem = SecretFileProblem::None;
  // For Missing and CannotRead, the system's reason; for OpenToOthers, the
  // file's permissions as four octal digits. Never any of the file's text.
  std::string detail;
};

// The opened file is checked, not its name, so it cannot be swapped between
// the check and the read. `root_may_own`: a file of root's is accepted too
// (a service started by an administrator's tooling).
SecretFile read_secret_file(const std::string& path, bool root_may_own);

}  // namespace pw
