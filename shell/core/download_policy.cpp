#include "download_policy.h"

#include <algorithm>
#include <cctype>

#include "navigation_policy.h"

namespace parcelwise {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Longer names are refused by most file systems anyway.
constexpr std::size_t longest_name = 255;

}  // namespace

bool is_made_by_app_page(std::string_view uri, std::string_view app_origin) {
  constexpr std::string_view blob = "blob:";
  if (uri.size() < blob.size() || !equal_ignoring_case(uri.substr(0, blob.size()), blob)) return false;
  const std::string_view inner = uri.substr(blob.size());
  // origin_of() refuses user information and lowers case, so "blob:pwise://app@evil/..." is no match.
  if (app_origin.empty() || !equal_ignoring_case(origin_of(inner), app_origin)) return false;
  // A blob address always has an identifier after the origin.
  const std::string_view rest = inner.substr(app_origin.size());
  return rest.size() > 1 && rest.front() == '/';
}

std::string csv_save_name(std::string_view suggested_name) {
  const auto slash = suggested_name.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? suggested_name : suggested_name.substr(slash + 1);
  constexpr std::string_view extension = ".csv";
  if (name.size() <= extension.size() || name.size() > longest_name) return {};
  if (!equal_ignoring_case(name.substr(name.size() - extension.size()), extension)) return {};
  // A hidden file would vanish from the folder the user just chose.
  if (name.front() == '.') return {};
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return {};
  return std::string(name);
}

DownloadChoice choose_download(std::string_view uri, std::string_view suggested_name, std::string_view app_origin) {
  if (!is_made_by_app_page(uri, app_origin) || csv_save_name(suggested_name).empty()) return DownloadChoice::refuse;
  return DownloadChoice::ask_where_to_save;
}

}  // namespace parcelwise
