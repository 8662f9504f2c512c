/*
 * Reduces an address to its lower-case origin and decides from that alone where the window may go
 * and what the system browser may be given. An empty origin means refusal in both decisions.
 */
#include "navigation_policy.h"

#include <algorithm>
#include <cctype>

namespace parcelwise {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::string origin_of(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  const std::string_view scheme = uri.substr(0, colon);
  if (!valid_scheme(scheme)) return {};
  std::string_view rest = uri.substr(colon + 1);
  if (!rest.starts_with("//")) return {};
  rest.remove_prefix(2);
  // A backslash ends the host as well, because browsers read it as a slash in web addresses.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  // "app@evil" names the host evil; nothing of ours ever carries user
  // information, so such an address matches no origin at all.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  return lower(scheme) + "://" + lower(authority);
}

bool NavigationPolicy::may_navigate(std::string_view uri) const {
  const std::string origin = origin_of(uri);
  // Must come before the comparison, or an empty entry in allowed_origins would match every
  // malformed address.
  if (origin.empty()) return false;
  return std::any_of(allowed_origins.begin(), allowed_origins.end(),
                     [&](const std::string& allowed) { return lower(allowed) == origin; });
}

bool NavigationPolicy::may_open_in_browser(std::string_view uri) {
  const std::string origin = origin_of(uri);
  return origin.starts_with("http://") || origin.starts_with("https://");
}

}  // namespace parcelwise
