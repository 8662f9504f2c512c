#include "content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace parcelwise {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  if (bytes.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Binary formats a web page may ask for. Every entry is long or distinctive
// enough that a text file cannot open with it by accident.
constexpr std::array binary_signatures{
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{4, "ftypavif"sv, "image/avif"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    Signature{0, "OTTO"sv, "font/otf"},
    Signature{0, "\x00" "asm"sv, "application/wasm"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1F\x8B\x08"sv, "application/gzip"},
    Signature{4, "ftypisom"sv, "video/mp4"},
    Signature{4, "ftypmp4"sv, "video/mp4"},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "fLaC"sv, "audio/flac"},
    // A byte-order mark says "text" and nothing more.
    Signature{0, "\xEF\xBB\xBF"sv, "text/plain"},
};

bool riff_of_kind(std::span<const std::uint8_t> bytes, std::string_view kind) {
  return starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, kind);
}

// Markup is recognised by its opening tag, case-insensitively, after any
// leading white space, when the tag name ends in a space or ">".
std::optional<std::string_view> markup_type(std::span<const std::uint8_t> bytes) {
  std::size_t start = 0;
  while (start < bytes.size() && std::isspace(bytes[start])) ++start;
  std::string head;
  for (std::size_t i = start; i < bytes.size() && head.size() < 16; ++i) {
    head += static_cast<char>(std::tolower(bytes[i]));
  }
  if (head.starts_with("<?xml ")) return "application/xml";
  for (std::string_view tag : {"<!doctype html"sv, "<html"sv, "<head"sv, "<body"sv, "<script"sv}) {
    if (head.size() > tag.size() && head.starts_with(tag) &&
        (head[tag.size()] == ' ' || head[tag.size()] == '>')) {
      return "text/html";
    }
  }
  return std::nullopt;
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array extension_types{
    ExtensionType{"css", "text/css"},        ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},       ExtensionType{"styl", "text/css"},
    ExtensionType{"csv", "text/csv"},        ExtensionType{"html", "text/html"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"js", "text/javascript"},  ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},       ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"}, ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

std::string lower_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::optional<std::string_view> content_type_from_signature(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : binary_signatures) {
    if (starts_with(bytes, signature.offset, signature.magic)) return signature.type;
  }
  if (riff_of_kind(bytes, "WEBP")) return "image/webp";
  if (riff_of_kind(bytes, "WAVE")) return "audio/wav";
  return markup_type(bytes);
}

std::string_view content_type_from_extension(std::string_view path) {
  const std::string extension = lower_extension(path);
  for (const ExtensionType& entry : extension_types) {
    if (entry.extension == extension) return entry.type;
  }
  return "text/html";
}

std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
  if (lower_extension(path) == "svg") return "image/svg+xml";
  const auto signature = content_type_from_signature(bytes);
  if (signature && *signature != "text/plain") return *signature;
  return content_type_from_extension(path);
}

}  // namespace parcelwise
