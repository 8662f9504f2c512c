#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace parcelwise {

// Where the main window may go. Everything the window loads comes from the
// app's own origin (and, in a development build, from the dev server); any
// other address is refused, and a request for a new window may only hand an
// http or https address to the system browser.
struct NavigationPolicy {
  // Origins as "scheme://host[:port]", compared without regard to case.
  std::vector<std::string> allowed_origins;

  bool may_navigate(std::string_view uri) const;
  static bool may_open_in_browser(std::string_view uri);
};

// "scheme://host[:port]" of an absolute URI in lower case, or "" when the
// URI has no host or carries user information.
std::string origin_of(std::string_view uri);

}  // namespace parcelwise
