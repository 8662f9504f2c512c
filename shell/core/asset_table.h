#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace parcelwise {

// One file of the front end's build output, stored Brotli-compressed. The
// path is the file's path below the build folder with a leading "/".
struct Asset {
  std::string_view path;
  std::span<const std::uint8_t> stored;
};

using AssetTable = std::span<const Asset>;

// The front end as the packer found it at build time: its files and the
// 'sha256-...' source of each script file, quotes included.
struct EmbeddedFrontEnd {
  AssetTable assets;
  std::span<const std::string_view> script_hash_sources;
};

// Generated at build time from the front end's build output.
const EmbeddedFrontEnd& embedded_front_end();

// Generated at build time from icons/32x32.png: 32 x 32 RGBA, row by row.
std::span<const std::uint8_t> embedded_window_icon();

}  // namespace parcelwise
