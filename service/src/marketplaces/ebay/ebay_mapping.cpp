#include "marketplaces/ebay/ebay_mapping.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pw::marketplaces::ebay {

namespace {

using Json = nlohmann::json;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string text_member(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

// Long enough for eBay's longest messages; a hostile body stays readable.
constexpr std::size_t kMaxMessage = 600;

std::string shortened(std::string text) {
  if (text.size() <= kMaxMessage) return text;
  text.resize(kMaxMessage);
  // Never leave half a UTF-8 sequence at the end: find where the last one
  // starts and drop it unless all its bytes are there.
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start > 0) {
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (start - 1 + length > text.size()) text.resize(start - 1);
  }
  return text + "...";
}

std::string status_message(long status) {
  const std::string code = " (HTTP " + std::to_string(status) + ")";
  if (status == 401) return "eBay no longer accepts this connection's authorization; connect eBay again";
  if (status == 403) return "eBay refused access to this" + code;
  if (status == 404) return "eBay could not find what was asked for" + code;
  if (status == 408) return "eBay did not answer in time" + code + "; Parcelwise will try again";
  if (status == 429) return "eBay is receiving too many requests; Parcelwise will try again later";
  if (status >= 500) return "eBay is not answering properly right now" + code + "; Parcelwise will try again";
  if (status >= 300 && status < 400) return "eBay answered with an unexpected redirect" + code;
  return "eBay refused the request" + code;
}

bool ends_sentence(const std::string& text) {
  return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

}  // namespace

std::string_view condition_code(ItemCondition condition) {
  // LIKE_NEW names eBay's condition 2750, which only a few media categories
  // take; USED_EXCELLENT (3000, "Used" or "Pre-owned - Excellent") is the
  // best used condition every category accepts.
  constexpr std::array<std::string_view, 7> codes = {
      "NEW",      "NEW_OTHER",       "USED_EXCELLENT", "USED_VERY_GOOD",
      "USED_GOOD", "USED_ACCEPTABLE", "FOR_PARTS_OR_NOT_WORKING"};
  static_assert(codes.size() == code_count<ItemCondition>());
  return codes[static_cast<std::size_t>(condition)];
}

OfferFormat offer_format(ListingFormat format) {
  switch (format) {
    case ListingFormat::Auction:
      return {"AUCTION", "DAYS_7", false};
    case ListingFormat::BestOffer:
      return {"FIXED_PRICE", "GTC", true};
    case ListingFormat::FixedPrice:
      break;
  }
  return {"FIXED_PRICE", "GTC", false};
}

std::optional<OfferStatus> parse_offer_status(std::string_view text) {
  if (text == "PUBLISHED") return OfferStatus::Published;
  if (text == "UNPUBLISHED") return OfferStatus::Unpublished;
  return std::nullopt;
}

std::optional<ListingStatus> parse_listing_status(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, ListingStatus>, 6> table = {{
      {"ACTIVE", ListingStatus::Active},
      {"OUT_OF_STOCK", ListingStatus::OutOfStock},
      {"INACTIVE", ListingStatus::Inactive},
      {"ENDED", ListingStatus::Ended},
      {"EBAY_ENDED", ListingStatus::EbayEnded},
      {"NOT_LISTED", ListingStatus::NotListed},
  }};
  for (const auto& [code, status] : table) {
    if (code == text) return status;
  }
  return std::nullopt;
}

bool offer_is_live(std::optional<OfferStatus> status, std::optional<ListingStatus> listing) {
  if (status != OfferStatus::Published) return false;
  if (!listing) return true;
  return *listing != ListingStatus::Ended && *listing != ListingStatus::EbayEnded &&
         *listing != ListingStatus::NotListed;
}

std::string money_value(double amount) {
  const long long cents = std::llround(amount * 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                std::llabs(cents) % 100);
  return text;
}

std::optional<double> parse_money_value(std::string_view text) {
  if (text.empty() || text.size() > 24) return std::nullopt;
  std::size_t digits = 0;
  std::size_t dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else if (!(c == '-' && i == 0)) {
      return std::nullopt;
    }
  }
  if (digits == 0 || dots > 1 || text.back() == '.' || text.front() == '.') return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::vector<ErrorDetail> parse_error_list(const Json& errors) {
  std::vector<ErrorDetail> details;
  if (!errors.is_array()) return details;
  for (const Json& entry : errors) {
    if (!entry.is_object()) continue;
    ErrorDetail detail;
    if (const auto id = entry.find("errorId"); id != entry.end() && id->is_number_integer()) {
      detail.error_id = id->get<long>();
    }
    detail.domain = text_member(entry, "domain");
    detail.category = text_member(entry, "category");
    detail.message = text_member(entry, "message");
    detail.long_message = text_member(entry, "longMessage");
    if (const auto parameters = entry.find("parameters"); parameters != entry.end() && parameters->is_array()) {
      for (const Json& parameter : *parameters) {
        if (parameter.is_object()) {
          detail.parameters.emplace_back(text_member(parameter, "name"), text_member(parameter, "value"));
        }
      }
    }
    details.push_back(std::move(detail));
  }
  return details;
}

std::vector<ErrorDetail> parse_errors(std::string_view body) {
  const Json parsed = Json::parse(body, nullptr, false);
  if (!parsed.is_object()) return {};
  const auto errors = parsed.find("errors");
  if (errors == parsed.end()) return {};
  return parse_error_list(*errors);
}

std::string error_message(const std::vector<ErrorDetail>& errors) {
  std::vector<std::string> texts;
  for (const ErrorDetail& error : errors) {
    std::string text = error.message;
    if (!error.long_message.empty() && error.long_message.size() > text.size() && error.long_message != text) {
      text = error.long_message;
    }
    if (text.empty()) continue;
    for (const auto& [name, value] : error.parameters) {
      // eBay numbers the parameters it fills into its own text ("0", "1");
      // a named one ("categoryId") says where the fault is.
      if (name.empty() || all_digits(name) || value.empty() || contains(text, value)) continue;
      text += " (" + name + ": " + value + ")";
    }
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    if (texts.size() == 3) break;
  }
  std::string message;
  for (const std::string& text : texts) {
    if (!message.empty()) message += ends_sentence(message) ? " " : "; ";
    message += text;
  }
  return shortened(std::move(message));
}

sync::RemoteError::Kind kind_for_status(long status) {
  using Kind = sync::RemoteError::Kind;
  if (status == 401) return Kind::Unauthorized;
  if (status == 408 || status == 425 || status == 429 || status >= 500 || status < 300) return Kind::Transient;
  return Kind::Refused;
}

bool is_revision_limit(const std::vector<ErrorDetail>& errors) {
  return std::any_of(errors.begin(), errors.end(), [](const ErrorDetail& error) {
    const std::string text = lower(error.message + " " + error.long_message);
    return contains(text, "revis") &&
           (contains(text, "limit") || contains(text, "exceed") || contains(text, "times") ||
            contains(text, "maximum") || contains(text, "threshold"));
  });
}

std::optional<std::string> existing_offer_id(const std::vector<ErrorDetail>& errors) {
  for (const ErrorDetail& error : errors) {
    if (!contains(lower(error.message + " " + error.long_message), "already exist")) continue;
    for (const auto& [name, value] : error.parameters) {
      if (name == "offerId" && !value.empty()) return value;
    }
  }
  return std::nullopt;
}

bool names_business_policy(const std::vector<ErrorDetail>& errors) {
  return std::any_of(errors.begin(), errors.end(), [](const ErrorDetail& error) {
    if (error.error_id == 25007 || error.error_id == 25008 || error.error_id == 25009) return true;
    for (const auto& parameter : error.parameters) {
      if (contains(lower(parameter.first), "policyid")) return true;
    }
    return contains(lower(error.message + " " + error.long_message), "policy");
  });
}

bool names_inventory_location(const std::vector<ErrorDetail>& errors) {
  return std::any_of(errors.begin(), errors.end(), [](const ErrorDetail& error) {
    if (error.error_id == 25012) return true;
    for (const auto& parameter : error.parameters) {
      if (parameter.first == "merchantLocationKey") return true;
    }
    return contains(lower(error.message + " " + error.long_message), "merchantlocationkey");
  });
}

sync::RemoteError remote_error(long status, std::string_view body, std::optional<Millis> retry_after) {
  using Kind = sync::RemoteError::Kind;
  const std::vector<ErrorDetail> errors = parse_errors(body);
  std::string message = error_message(errors);
  if (message.empty()) message = status_message(status);
  if (is_revision_limit(errors)) return {Kind::Refused, message};
  const Kind kind = kind_for_status(status);
  return {kind, message, kind == Kind::Transient ? retry_after : std::nullopt};
}

std::string oauth_error_message(std::string_view body) {
  const Json parsed = Json::parse(body, nullptr, false);
  std::string code;
  std::string description;
  if (parsed.is_object()) {
    code = text_member(parsed, "error");
    description = text_member(parsed, "error_description");
  }
  if (!description.empty()) return shortened(description);
  if (code == "invalid_grant") return "eBay did not accept the authorization: it has expired or was withdrawn";
  if (code == "invalid_client") return "eBay did not accept the application keys (client ID and client secret)";
  if (code == "invalid_scope") return "eBay did not grant the access Parcelwise asks for";
  if (code == "unauthorized_client") return "These application keys may not ask eBay for this authorization";
  if (!code.empty()) return shortened("eBay refused the authorization (" + code + ")");
  // Not an OAuth body at all: perhaps eBay's REST error shape.
  const std::string rest = error_message(parse_errors(body));
  return rest.empty() ? "eBay refused the authorization" : rest;
}

}  // namespace pw::marketplaces::ebay
