// The two ways a record becomes JSON: members set on a JSON tree, or JSON
// text appended directly (lists of listings are the service's busiest answer,
// and building the tree first doubles their cost). Each record lists its
// members once, as a function template over the writer (see wire.cpp), so
// both forms always carry the same members in the same order.
//
// Both writers take the same calls:
//   member(name, value)  text, whole number, number, flag, list of texts or a
//                        code; an absent optional leaves the member out
//   object(name, fill)   a nested object whose members fill(writer) writes
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/records.h"

namespace pw {

// The calls that both writers answer alike: a code for its enumeration's
// value, nothing for an absent optional, text for a C string.
template <typename Writer>
class MemberForms {
 public:
  void member(const char* name, const char* text) { self().member(name, std::string_view(text)); }
  template <typename E>
  requires std::is_enum_v<E>
  void member(const char* name, E value) { self().member(name, code(value)); }
  template <typename T>
  void member(const char* name, const std::optional<T>& value) {
    if (value) self().member(name, *value);
  }

 private:
  Writer& self() { return static_cast<Writer&>(*this); }
};

class TreeWriter : public MemberForms<TreeWriter> {
 public:
  explicit TreeWriter(Json& object) : object_(object) {}

  using MemberForms::member;
  void member(const char* name, std::string_view text) { object_[name] = std::string(text); }
  void member(const char* name, std::int64_t number) { object_[name] = number; }
  void member(const char* name, double number) { object_[name] = number; }
  void member(const char* name, bool flag) { object_[name] = flag; }
  void member(const char* name, const std::vector<std::string>& texts) { object_[name] = texts; }
  void member(const char* name, const std::map<std::string, std::string>& texts) { object_[name] = texts; }
  template <typename Fill>
  void object(const char* name, Fill fill) {
    TreeWriter inner(object_[name] = Json::object());
    fill(inner);
  }

 private:
  Json& object_;
};

// Writes exactly what TreeWriter's tree dumps to (Json::dump with invalid
// UTF-8 replaced), member by member, onto the end of `out`.
class TextWriter : public MemberForms<TextWriter> {
 public:
  explicit TextWriter(std::string& out) : out_(out) {}

  using MemberForms::member;
  void member(const char* name, std::string_view text);
  void member(const char* name, std::int64_t number);
  void member(const char* name, double number);
  void member(const char* name, bool flag);
  void member(const char* name, const std::vector<std::string>& texts);
  void member(const char* name, const std::map<std::string, std::string>& texts);
  template <typename Fill>
  void object(const char* name, Fill fill) {
    name_member(name);
    fill_object(fill);
  }

  // The whole object: "{", what fill(writer) writes, "}".
  template <typename Fill>
  void fill_object(Fill fill) {
    out_ += '{';
    fill(*this);
    out_ += '}';
  }

 private:
  void name_member(const char* name);
  std::string& out_;
};

}  // namespace pw
