#include "percent_decode.h"

#include <cstdint>
#include <optional>

namespace parcelwise {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The length of a well-formed sequence that starts with this byte and the
// range its second byte must fall in (Unicode table 3-7); 0 for a byte that
// cannot start a sequence.
struct LeadByte {
  int length;
  std::uint8_t second_low;
  std::uint8_t second_high;
};

LeadByte classify_lead(std::uint8_t byte) {
  if (byte <= 0x7F) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte >= 0xE1 && byte <= 0xEC) return {3, 0x80, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xEE && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    const LeadByte kind = classify_lead(lead);
    if (kind.length == 1) {
      out += bytes[i++];
      continue;
    }
    if (kind.length == 0) {
      out += replacement_character;
      ++i;
      continue;
    }
    // Take continuation bytes while they fit; a sequence that stops early is
    // one maximal subpart and becomes a single replacement character.
    std::size_t taken = 1;
    while (taken < static_cast<std::size_t>(kind.length) && i + taken < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
      const std::uint8_t low = taken == 1 ? kind.second_low : 0x80;
      const std::uint8_t high = taken == 1 ? kind.second_high : 0xBF;
      if (next < low || next > high) break;
      ++taken;
    }
    if (taken == static_cast<std::size_t>(kind.length)) {
      out.append(bytes.substr(i, taken));
    } else {
      out += replacement_character;
    }
    i += taken;
  }
  return out;
}

std::string percent_decode_utf8(std::string_view encoded) {
  std::string bytes;
  bytes.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const auto high = hex_value(encoded[i + 1]);
      const auto low = hex_value(encoded[i + 2]);
      if (high && low) {
        bytes += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    bytes += encoded[i];
  }
  return repair_utf8(bytes);
}

}  // namespace parcelwise
