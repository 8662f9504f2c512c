#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace parcelwise {

// The whole stream, or nothing when the bytes are not one complete Brotli
// stream (truncated, corrupted, or followed by stray bytes).
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored);

}  // namespace parcelwise
