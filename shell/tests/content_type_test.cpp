/*
 * Checks content_type_for, which picks a media type from a path and the file's bytes. One
 * parameterised test serves two tables: the first holds contents with a recognisable start, the
 * second mostly contents that match no signature, so that the extension or the fallback decides.
 * Cases where the two sources disagree fix the order of precedence.
 */
#include "core/content_type.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace parcelwise {
namespace {

// The iterators do not convert to std::uint8_t, so the braces pick the range constructor rather
// than a two-element list.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

struct TypeCase {
  const char* name;
  const char* path;
  // A std::string rather than a C string, because several samples contain zero bytes. With the s
  // suffix the literal keeps them: "GIF89a\x01\0"s is 8 bytes long.
  std::string bytes;
  const char* type;
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, IsDecidedBySvgThenSignatureThenExtension) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(content_type_for(c.path, bytes_of(c.bytes)), c.type);
}

using namespace std::string_literals;

// Where a literal is split, as in "\x18" "ftypisom", the split is needed: f is a hex digit and
// would otherwise be read as part of the escape. The same holds for the b of body after \xBF. RIFF
// alone does not settle a type; the four letters at offset 8 tell WEBP from WAVE.
INSTANTIATE_TEST_SUITE_P(
    Signatures, ContentType,
    ::testing::Values(
        TypeCase{"jpeg_logo", "logo-p.jpg", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
        TypeCase{"jpeg_whatever_the_name", "picture.bin", "\xFF\xD8\xFF\xDB"s, "image/jpeg"},
        TypeCase{"png", "a.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
        TypeCase{"gif", "a.gif", "GIF89a\x01\0"s, "image/gif"},
        TypeCase{"webp", "a.webp", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
        TypeCase{"wav_is_not_webp", "a.wav", "RIFF\x10\0\0\0WAVEfmt "s, "audio/wav"},
        TypeCase{"woff2", "f.woff2", "wOF2\0\1\0\0"s, "font/woff2"},
        TypeCase{"wasm", "m.wasm", "\0asm\1\0\0\0"s, "application/wasm"},
        TypeCase{"mp4_by_box_type", "v.mp4", "\0\0\0\x18" "ftypisom"s, "video/mp4"},
        TypeCase{"html_by_doctype_any_case", "page", "  \n<!DOCTYPE html>\n<html>"s, "text/html"},
        TypeCase{"html_wins_over_a_script_extension", "assets/gone.js", "<!doctype html><html>"s, "text/html"},
        TypeCase{"byte_order_mark_means_text_so_extension_decides", "a.css", "\xEF\xBB\xBF" "body{}"s,
                 "text/css"},
        TypeCase{"xml_declaration", "feed.rss", "<?xml version=\"1.0\"?><rss/>"s, "application/xml"}),
    [](const auto& info) { return std::string(info.param.name); });

// The SVG case starts with the same XML declaration as feed.rss in the table above, yet its
// extension wins. An extension that is not known, such as .png on bytes that are no PNG, falls
// back to text/html, as does a path without one.
INSTANTIATE_TEST_SUITE_P(
    Extensions, ContentType,
    ::testing::Values(
        TypeCase{"svg_before_any_signature", "favicon.svg", "<?xml version=\"1.0\"?><svg/>"s, "image/svg+xml"},
        TypeCase{"css", "assets/index-AbCd1234.css", ":root{}"s, "text/css"},
        TypeCase{"less", "a.less", "@x: 1;"s, "text/css"},
        TypeCase{"sass", "a.sass", "$x: 1"s, "text/css"},
        TypeCase{"styl", "a.styl", "x = 1"s, "text/css"},
        TypeCase{"csv", "a.csv", "a,b"s, "text/csv"},
        TypeCase{"html", "a.html", "hello"s, "text/html"},
        TypeCase{"ico", "a.ico", "not an icon"s, "image/vnd.microsoft.icon"},
        TypeCase{"js", "assets/index-AbCd1234.js", "import x from 'y'"s, "text/javascript"},
        TypeCase{"mjs", "a.mjs", "export {}"s, "text/javascript"},
        TypeCase{"json", "a.json", "{}"s, "application/json"},
        TypeCase{"jsonld", "a.jsonld", "{}"s, "application/ld+json"},
        TypeCase{"mp4", "a.mp4", "x"s, "video/mp4"},
        TypeCase{"bin", "a.bin", "x"s, "application/octet-stream"},
        TypeCase{"rtf", "a.rtf", "{\\rtf1}"s, "application/rtf"},
        TypeCase{"txt", "a.txt", "x"s, "text/plain"},
        TypeCase{"upper_case", "A.CSS", "x"s, "text/css"},
        TypeCase{"unknown_extension", "missing.png", "x"s, "text/html"},
        TypeCase{"no_dot", "settings", "x"s, "text/html"},
        TypeCase{"dot_in_a_folder_name", "v1.2/settings", "x"s, "text/html"},
        TypeCase{"empty_file", "a.js", ""s, "text/javascript"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parcelwise
