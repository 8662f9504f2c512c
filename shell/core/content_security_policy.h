#pragma once

#include <span>
#include <string>
#include <string_view>

namespace parcelwise {

// The configured policy: five directives, the service's origin being the one
// extra source that connections may go to and images may come from.
std::string configured_content_security_policy(std::string_view service_origin);

// The header value for a page: the configured policy with the page's hash
// sources merged into "script-src" and "style-src" ('self' kept first).
std::string content_security_policy_header(std::string_view configured,
                                           std::span<const std::string_view> script_hash_sources,
                                           std::span<const std::string_view> style_hash_sources);

}  // namespace parcelwise
