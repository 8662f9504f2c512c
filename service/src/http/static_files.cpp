#include "http/static_files.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace pw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotFoundBody = R"({"message":"Not found"})";
constexpr const char* kBadPathBody = R"({"message":"Bad path"})";

StaticAnswer json_answer(int status, const char* body) {
  return {status, "application/json; charset=utf-8", "no-store", body};
}

bool read_file(const fs::path& file, std::string& into) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  into = std::move(buffer).str();
  return true;
}

// Is `inner` the folder `root` or inside it? Both are canonical.
bool within(const fs::path& root, const fs::path& inner) {
  auto r = root.begin();
  auto i = inner.begin();
  for (; r != root.end(); ++r, ++i) {
    if (i == inner.end() || *r != *i) return false;
  }
  return true;
}

}  // namespace

StaticFiles::StaticFiles(const fs::path& root) : root_(fs::canonical(root)) {}

std::string StaticFiles::content_type_for(const fs::path& file) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
      {".wasm", "application/wasm"},
  };
  std::string extension = file.extension().string();
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

StaticAnswer StaticFiles::answer(std::string_view path) const {
  if (path.empty() || path.front() != '/') return json_answer(400, kBadPathBody);
  fs::path relative;
  bool hidden = false;
  std::string_view rest = path.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment == ".." || segment == "." || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos) {
      return json_answer(400, kBadPathBody);
    }
    if (!segment.empty()) {
      hidden = hidden || segment.front() == '.';
      relative /= std::string(segment);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::error_code error;
  if (!relative.empty() && !hidden) {
    // Resolve links too: a link inside the folder that points out of it
    // serves nothing.
    const fs::path file = fs::weakly_canonical(root_ / relative, error);
    if (!error && within(root_, file) && fs::is_regular_file(file, error)) {
      StaticAnswer found;
      if (read_file(file, found.body)) {
        found.content_type = content_type_for(file);
        // Built assets carry a content hash in their names, so they never change.
        found.cache_control =
            relative.begin()->string() == "assets" ? "public, max-age=31536000, immutable" : "no-cache";
        return found;
      }
    }
  }

  StaticAnswer index;
  if (!read_file(root_ / "index.html", index.body)) return json_answer(404, kNotFoundBody);
  index.content_type = "text/html; charset=utf-8";
  index.cache_control = "no-cache";
  return index;
}

}  // namespace pw
