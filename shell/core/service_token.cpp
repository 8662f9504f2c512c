#include "service_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>

namespace parcelwise {

std::optional<std::filesystem::path> service_token_path(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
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
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return {std::nullopt, "Cannot read the service token " + name + ": " + std::strerror(errno)};
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // The opened file is checked, not the name, so it cannot be swapped between.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return {std::nullopt, "The service token " + name + " is not a regular file; it is not used"};
  }
  if (st.st_uid != ::geteuid()) {
    return {std::nullopt, "The service token " + name + " belongs to another user; it is not used"};
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return {std::nullopt, "The service token " + name + " has permissions " + mode +
                              ": others may read it, so it is not used; make it private with chmod 600 " + name};
  }

  std::string text(4097, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, "Cannot read the service token " + name + ": " + std::strerror(errno)};
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const bool visible = std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
  if (!visible || text.size() < 16 || text.size() > 4096) {
    return {std::nullopt, "The service token " + name +
                              " must hold one line of 16 to 4096 visible characters, without spaces; it is not used"};
  }
  return {std::move(text), {}};
}

std::string desktop_marker_script(const std::optional<std::string>& token) {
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
