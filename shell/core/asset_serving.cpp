#include "asset_serving.h"

#include <algorithm>

#include "brotli_decode.h"
#include "content_type.h"
#include "percent_decode.h"

namespace parcelwise {
namespace {

struct FoundAsset {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// An entry that is present but does not decompress counts as missing, so that
// one damaged file falls through to the next fallback instead of failing.
std::optional<FoundAsset> find_asset(AssetTable assets, std::string key) {
  const auto entry = std::find_if(assets.begin(), assets.end(),
                                  [&](const Asset& asset) { return asset.path == key; });
  if (entry == assets.end()) return std::nullopt;
  auto bytes = brotli_decompress(entry->stored);
  if (!bytes) return std::nullopt;
  return FoundAsset{std::move(key), std::move(*bytes)};
}

void log_fallback(const LogSink& log, const std::string& path, std::string_view fallback) {
  const std::string shown = printable_for_log(path);
  log(LogLevel::debug, "Asset `" + shown + "` not found; fallback to " + std::string(fallback));
}

std::string table_path(std::string_view request_path) {
  std::string_view path = request_path;
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percent_decode_utf8(path);
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::optional<FoundAsset> find_with_fallbacks(AssetTable assets, const std::string& path,
                                              const LogSink& log) {
  if (auto found = find_asset(assets, "/" + path)) return found;

  log_fallback(log, path, printable_for_log(path) + ".html");
  if (auto found = find_asset(assets, "/" + path + ".html")) return found;

  log_fallback(log, path, printable_for_log(path) + "/index.html");
  if (auto found = find_asset(assets, "/" + path + "/index.html")) return found;

  log_fallback(log, path, "index.html");
  return find_asset(assets, "/index.html");
}

}  // namespace

std::optional<ServedAsset> serve_asset(std::string_view request_path, AssetTable assets,
                                       std::string_view page_policy_header, const LogSink& log) {
  const std::string path = table_path(request_path);
  auto found = find_with_fallbacks(assets, path, log);
  if (!found) {
    log(LogLevel::error, "Asset `" + printable_for_log(path) +
                             "` not found, and there is no index page to answer with");
    return std::nullopt;
  }

  ServedAsset served;
  // Typed by the path that was asked for, not by the fallback that answered.
  served.content_type = content_type_for(path, found->bytes);
  if (found->path.ends_with(".html")) served.content_security_policy = std::string(page_policy_header);
  served.body = std::move(found->bytes);
  return served;
}

}  // namespace parcelwise
