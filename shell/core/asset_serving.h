#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"
#include "log.h"

namespace parcelwise {

struct ServedAsset {
  int status = 200;
  std::string content_type;
  // Set for pages only; other files carry no policy.
  std::optional<std::string> content_security_policy;
  std::vector<std::uint8_t> body;
};

// Answers a request of the web view for a path on the app's own origin.
// Paths that are not in the table end at the index page so that the front
// end's own routes survive a reload; nothing is answered (and an error is
// logged) only when not even the index page can be read.
std::optional<ServedAsset> serve_asset(std::string_view request_path, AssetTable assets,
                                       std::string_view page_policy_header, const LogSink& log);

}  // namespace parcelwise
