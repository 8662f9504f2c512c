#include "records/json_writers.h"

namespace pw {

namespace {

// Strings as nlohmann::json writes them (no ASCII escaping of other
// characters, \u00xx in lower case for the remaining control characters).
void append_string(std::string& out, std::string_view text) {
  bool ascii = true;
  bool plain = true;
  for (unsigned char c : text) {
    ascii = ascii && c < 0x80;
    plain = plain && c >= 0x20 && c != '"' && c != '\\';
  }
  if (!ascii) {
    // Leave UTF-8 (and any damaged text in the store) to the library.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  if (plain) {
    out += text;
  } else {
    for (unsigned char c : text) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
          } else {
            out += static_cast<char>(c);
          }
      }
    }
  }
  out += '"';
}

}  // namespace

void TextWriter::name_member(const char* name) {
  if (out_.back() != '{') out_ += ',';
  out_ += '"';
  out_ += name;
  out_ += "\":";
}

void TextWriter::member(const char* name, std::string_view text) {
  name_member(name);
  append_string(out_, text);
}

void TextWriter::member(const char* name, std::int64_t number) {
  name_member(name);
  out_ += std::to_string(number);
}

void TextWriter::member(const char* name, double number) {
  name_member(name);
  out_ += Json(number).dump();  // the library's shortest round-trip form ("189.99", "84.0")
}

void TextWriter::member(const char* name, bool flag) {
  name_member(name);
  out_ += flag ? "true" : "false";
}

void TextWriter::member(const char* name, const std::vector<std::string>& texts) {
  name_member(name);
  out_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out_ += ',';
    append_string(out_, texts[i]);
  }
  out_ += ']';
}

void TextWriter::member(const char* name, const std::map<std::string, std::string>& texts) {
  name_member(name);
  out_ += '{';
  bool first = true;
  for (const auto& [key, text] : texts) {
    if (!first) out_ += ',';
    first = false;
    append_string(out_, key);
    out_ += ':';
    append_string(out_, text);
  }
  out_ += '}';
}

}  // namespace pw
