#pragma once

#include <string>
#include <string_view>

namespace parcelwise {

// Decodes %XX escapes and reads the result as UTF-8. Each ill-formed
// sequence becomes U+FFFD, one per maximal ill-formed subpart; a "%" that is
// not followed by two hex digits stays as it is.
std::string percent_decode_utf8(std::string_view encoded);

// Replaces every ill-formed UTF-8 sequence with U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace parcelwise
