#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table.h"

namespace parcelwise {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  std::vector<std::string> authors;
};

struct WindowSettings {
  std::string label;
  std::string title;
  int width = 0;  // inner size, in logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool centred = false;
  std::string start_path;
};

// The page's origin: every file of the front end is served from here and
// the main window never leaves it.
struct AppOrigin {
  std::string scheme;
  std::string host;
  std::string start_url() const { return scheme + "://" + host + "/"; }
};

struct ContentSecurity {
  std::string configured_policy;
  std::vector<std::string_view> script_hash_sources;
  std::vector<std::string_view> style_hash_sources;
  // What every page is served with: the configured policy with the hash
  // sources merged in. It depends on constants only, so it is made once.
  std::string page_header;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppDescription {
  Identity identity;
  WindowSettings window;
  AppOrigin origin;
  std::string service_origin;
  ContentSecurity security;
  AssetTable assets;
  WindowIcon icon;
};

Identity app_identity();

// Builds the description from what the build embedded. Throws when the
// embedded data is unusable (an icon of the wrong size, an empty table).
AppDescription build_app_description();

}  // namespace parcelwise
