/*
 * Turns control bytes into visible escapes and copies all other bytes unchanged, UTF-8 included.
 */
#include "log.h"

namespace parcelwise {

std::string printable_for_log(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      // High four bits first: a newline, 0x0A, becomes \x0A.
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace parcelwise
