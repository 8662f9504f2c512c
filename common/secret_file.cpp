/*
 * Opens the path once, then puts the open descriptor through the checks in a fixed order: regular
 * file, owner, permission bits, and last the text itself. The first check that fails decides the
 * reported problem, so another user's file that is also group-readable comes back as OtherOwner.
 */
#include "common/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pw {

namespace {

SecretFile refused(SecretFileProblem problem, std::string detail = {}) {
  return {std::nullopt, problem, std::move(detail)};
}

}  // namespace

SecretFile read_secret_file(const std::string& path, bool root_may_own) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    return refused(missing ? SecretFileProblem::Missing : SecretFileProblem::CannotRead, std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return refused(SecretFileProblem::NotRegular);
  if (st.st_uid != ::geteuid() && !(root_may_own && st.st_uid == 0)) return refused(SecretFileProblem::OtherOwner);
  // 077 covers the group and other bits: 0600 and 0400 pass, while 0640 leaves 040 and is refused.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return refused(SecretFileProblem::OpenToOthers, mode);
  }

  // One byte past the longest secret tells a too-long file apart.
  std::string text(4097, '\0');
  std::size_t size = 0;
  // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
  // end of file or a full buffer.
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(SecretFileProblem::CannotRead, std::strerror(errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Only trailing blanks were trimmed, so an inner space or line break fails here, as does any
  // non-ASCII byte, whether char is signed or not.
  const bool visible = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
  if (!visible || text.size() < 16 || text.size() > 4096) return refused(SecretFileProblem::BadText);
  return {std::move(text), SecretFileProblem::None, {}};
}

}  // namespace pw
