#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace parcelwise {

// The type that a file's first bytes announce, if they carry a signature this
// shell knows. "text/plain" means only "this is text": the caller then goes
// by the extension.
std::optional<std::string_view> content_type_from_signature(std::span<const std::uint8_t> bytes);

// The type for the text after the path's last "."; text/html when there is
// no dot or the extension is not one the shell serves.
std::string_view content_type_from_extension(std::string_view path);

// The served type: ".svg" by its extension at once (an SVG file can open like
// any XML file), then the signature, then the extension.
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace parcelwise
