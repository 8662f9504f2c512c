/*
 * Table-driven checks of percent_decode_utf8: a row pairs an encoded path with the exact bytes
 * expected, and one parameterised test compares the two. Three instantiations feed that test:
 * well-formed input, percent signs that start no escape, and bytes that are not valid UTF-8. The
 * row name becomes part of the test name, so it has to be unique within its instantiation.
 */
#include "core/percent_decode.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace parcelwise {
namespace {

struct DecodeCase {
  const char* name;
  const char* encoded;
  // A std::string and not a C string, so that an expected result can hold a NUL byte, as
  // nul_is_kept does with its length of 4.
  std::string decoded;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class PercentDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, DecodesAsUtf8) {
  EXPECT_EQ(percent_decode_utf8(GetParam().encoded), GetParam().decoded);
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Valid, PercentDecode,
    ::testing::Values(
        DecodeCase{"plain", "/listings/new", "/listings/new"},
        DecodeCase{"upper_hex", "/index%2Ehtml", "/index.html"},
        DecodeCase{"lower_hex", "/index%2ehtml", "/index.html"},
        DecodeCase{"space_and_plus", "/a%20b+c", "/a b+c"},
        DecodeCase{"two_byte", "/caf%C3%A9", "/caf\xC3\xA9"},
        DecodeCase{"three_byte", "/%E2%82%AC", "/\xE2\x82\xAC"},
        DecodeCase{"four_byte", "/%F0%9F%93%A6", "/\xF0\x9F\x93\xA6"},
        DecodeCase{"raw_utf8_passes", "/caf\xC3\xA9", "/caf\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NotEscapes, PercentDecode,
    ::testing::Values(
        DecodeCase{"lone_percent", "/100%", "/100%"},
        DecodeCase{"one_digit", "/a%4", "/a%4"},
        DecodeCase{"not_hex", "/%zz%G1", "/%zz%G1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A character cut short gives one replacement mark, while bytes that cannot belong together are
// replaced one by one. F0 9F 93 is a valid start of a four-byte character, so it gives one; E0
// must not be followed by 80, so E0 80 AF gives three.
INSTANTIATE_TEST_SUITE_P(
    Invalid, PercentDecode,
    ::testing::Values(
        DecodeCase{"stray_continuation", "/%80", "/" + fffd},
        DecodeCase{"invalid_lead", "/%FF%FE", "/" + fffd + fffd},
        DecodeCase{"lead_then_ascii", "/%C3%28", "/" + fffd + "("},
        DecodeCase{"truncated_at_end", "/%F0%9F%93", "/" + fffd},
        DecodeCase{"overlong_slash", "/%C0%AF", "/" + fffd + fffd},
        DecodeCase{"overlong_three_byte", "/%E0%80%AF", "/" + fffd + fffd + fffd},
        DecodeCase{"surrogate", "/%ED%A0%80", "/" + fffd + fffd + fffd},
        DecodeCase{"beyond_unicode", "/%F4%90%80%80", "/" + fffd + fffd + fffd + fffd},
        DecodeCase{"raw_invalid_byte", "/a\xFF", "/a" + fffd},
        DecodeCase{"nul_is_kept", "/a%00b", std::string("/a\0b", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parcelwise
