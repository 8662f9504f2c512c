// Serving the front end's build output: the file that a path names inside
// the folder, or the index page for any other path (the front end routes by
// path itself). Nothing outside the folder is ever read.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pw {

struct StaticAnswer {
  int status = 200;
  std::string content_type;
  std::string cache_control;
  std::string body;
};

class StaticFiles {
 public:
  // `root` must be an existing folder.
  explicit StaticFiles(const std::filesystem::path& root);

  // `path` is the decoded request path ("/", "/assets/index-1a2b.js", ...).
  StaticAnswer answer(std::string_view path) const;

  static std::string content_type_for(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;  // canonical
};

}  // namespace pw
