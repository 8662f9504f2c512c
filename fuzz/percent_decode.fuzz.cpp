// Percent-decoding of request paths in the shell: any bytes in, well-formed
// UTF-8 out.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/percent_decode.h"
#include "fuzz_check.h"

namespace {

bool is_well_formed_utf8(std::string_view text) { return parcelwise::repair_utf8(text) == text; }

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

std::string encode_every_byte(std::string_view bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string decoded = parcelwise::percent_decode_utf8(input);

  PW_FUZZ_CHECK(is_well_formed_utf8(decoded), "decoding yields well-formed UTF-8");
  // Each escape shrinks three bytes to one; only a replacement character
  // (three bytes for one bad byte) can grow, and only for raw non-ASCII input.
  if (is_ascii(input)) PW_FUZZ_CHECK(decoded.size() <= input.size(), "ASCII input never decodes longer");
  PW_FUZZ_CHECK(decoded.size() <= 3 * input.size(), "at most one replacement character per input byte");
  if (input.find('%') == std::string_view::npos) {
    PW_FUZZ_CHECK(decoded == parcelwise::repair_utf8(input), "without escapes, decoding only repairs");
  }

  const std::string repaired = parcelwise::repair_utf8(input);
  PW_FUZZ_CHECK(parcelwise::repair_utf8(repaired) == repaired, "repairing is idempotent");
  if (is_well_formed_utf8(input)) PW_FUZZ_CHECK(repaired == input, "well-formed text is left alone");
  PW_FUZZ_CHECK(parcelwise::percent_decode_utf8(encode_every_byte(input)) == repaired,
                "fully encoded bytes decode back to the same (repaired) text");
  return 0;
}
