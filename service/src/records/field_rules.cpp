#include "records/field_rules.h"

#include <cctype>
#include <cmath>

#include "records/listing.h"
#include "records/photos.h"

namespace pw {

namespace {

std::string named(std::string_view name, std::string_view what) { return std::string(name) + " " + std::string(what); }

std::optional<std::string> at_most(std::string_view name, std::string_view text, std::size_t max_characters) {
  if (character_count(text) <= max_characters) return std::nullopt;
  return named(name, "must be at most " + std::to_string(max_characters) + " characters");
}

std::optional<std::string> money_problem(std::string_view name, double value) {
  if (!std::isfinite(value) || value < 0) return named(name, "must be a finite number >= 0");
  if (!has_at_most_two_decimals(value)) return named(name, "must have at most two decimals");
  return std::nullopt;
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return characters;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool is_blank(std::string_view text) { return trimmed(text).empty(); }

bool is_photo_id(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> photo_id_of(std::string_view address) {
  constexpr std::string_view kPrefix = "/photos/";
  if (address.substr(0, kPrefix.size()) != kPrefix || !is_photo_id(address.substr(kPrefix.size()))) return std::nullopt;
  return std::string(address.substr(kPrefix.size()));
}

bool is_web_address(std::string_view text) {
  auto starts_with_nocase = [&](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
  };
  std::size_t rest = 0;
  if (starts_with_nocase("https://")) {
    rest = 8;
  } else if (starts_with_nocase("http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (text.size() == rest || text[rest] == '/') return false;
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// A number sent as 19.99 is the double nearest to 1999 / 100, and dividing
// the nearest whole number of cents by 100 gives that same double back; one
// with a third decimal does not survive the trip. Past 2^53 / 100 every
// double is a whole number of cents.
bool has_at_most_two_decimals(double amount) {
  if (std::fabs(amount) >= 9e13) return true;
  return std::nearbyint(amount * 100) / 100 == amount;
}

std::optional<std::string> problem(field::Text, std::string_view name, const std::string& value) {
  if (is_blank(value)) return named(name, "must not be empty");
  return std::nullopt;
}

std::optional<std::string> problem(field::Title, std::string_view name, const std::string& value) {
  if (is_blank(value)) return named(name, "must not be empty");
  return at_most(name, trimmed(value), kMaxTitleCharacters);
}

std::optional<std::string> problem(field::PalletCode, std::string_view name, const std::string& value) {
  if (is_blank(value)) return named(name, "must not be empty");
  return at_most(name, trimmed(value), kMaxPalletCharacters);
}

std::optional<std::string> problem(field::Description, std::string_view name, const std::string& value) {
  return at_most(name, value, kMaxDescriptionCharacters);
}

std::optional<std::string> problem(field::Price, std::string_view name, double value) {
  if (auto money = money_problem(name, value)) return money;
  if (value == 0) return named(name, "must be more than 0");
  return std::nullopt;
}

std::optional<std::string> problem(field::Money, std::string_view name, double value) {
  return money_problem(name, value);
}

std::optional<std::string> problem(field::Amount, std::string_view name, double value) {
  if (!std::isfinite(value) || value < 0) return named(name, "must be a finite number >= 0");
  return std::nullopt;
}

std::optional<std::string> problem(field::Count, std::string_view name, std::int64_t value) {
  if (value < 0) return named(name, "must be a whole number >= 0");
  return std::nullopt;
}

std::optional<std::string> problem(field::WebAddress, std::string_view name, const std::string& value) {
  if (!is_web_address(value)) return named(name, "must be an http or https address");
  return std::nullopt;
}

std::optional<std::string> problem(field::PhotoAddresses, std::string_view name, const std::vector<std::string>& value) {
  for (const auto& address : value) {
    if (!is_web_address(address) && !photo_id_of(address)) {
      return named(name, "must hold only http or https addresses or stored photos (/photos/...)");
    }
  }
  if (value.size() > kMaxPhotos) return named(name, "may hold at most " + std::to_string(kMaxPhotos) + " photos");
  return std::nullopt;
}

std::optional<std::string> problem(field::Specifics, std::string_view name,
                                   const std::map<std::string, std::string>& value) {
  if (value.size() > kMaxSpecifics) {
    return named(name, "may hold at most " + std::to_string(kMaxSpecifics) + " item specifics");
  }
  for (const auto& [specific, text] : value) {
    if (is_blank(specific) || character_count(specific) > kMaxSpecificCharacters) {
      return named(name, "names must be 1 to " + std::to_string(kMaxSpecificCharacters) + " characters");
    }
    if (is_blank(text) || character_count(text) > kMaxSpecificCharacters) {
      return named(name, "values must be 1 to " + std::to_string(kMaxSpecificCharacters) + " characters");
    }
  }
  return std::nullopt;
}

std::optional<std::string> listing_problem(const NewListing& listing) {
  std::optional<std::string> first;
  for_each_caller_member([&](const auto& member) {
    using Member = std::decay_t<decltype(member)>;
    if (first) return;
    const auto& value = listing.*member.field;
    if constexpr (is_optional_v<typename Member::Value>) {
      if (value) first = problem(typename Member::KindType{}, member.wire, *value);
    } else {
      first = problem(typename Member::KindType{}, member.wire, value);
    }
  });
  return first;
}

}  // namespace pw
