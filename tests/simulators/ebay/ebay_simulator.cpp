// The simulator's life cycle, the one dispatcher every request goes through
// (route, faults, authorization, the documents' header and body rules) and
// the control API, in C++ and under /control/ over HTTP.

#include "ebay_simulator.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "ebay_simulator_impl.h"
#include "marketplaces/ebay/ebay_scopes.h"

namespace pw::testing {

using ebay::Answer;
using ebay::Call;
using ebay::Clock;
using ebay::Impl;
using ebay::Json;
using ebay::Refusal;

namespace ebay {

// --- small helpers shared by the answer files ---------------------------

std::string isoTime(Clock::time_point at) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis % 1000));
  return text;
}

// ISO 8601 in UTC as eBay's filters take it: YYYY-MM-DDThh:mm:ss[.sss]Z.
std::optional<Clock::time_point> parseIsoTime(const std::string& text) {
  int year, month, day, hour, minute, second;
  char t, z;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &t, &hour, &minute, &second,
                  &consumed) != 7 ||
      t != 'T' || consumed != 19) {
    return std::nullopt;
  }
  int millis = 0;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t digits = 0;
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0) return std::nullopt;
    for (; digits < 3; ++digits) millis *= 10;
  }
  if (at + 1 != text.size()) return std::nullopt;
  z = text[at];
  if (z != 'Z') return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // The clock counts nanoseconds and ends in 2262: a later date is held as
  // one in 2200, which is as far in the future for every check made here.
  year = std::min(year, 2200);
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  const auto seconds = timegm(&utc);
  return Clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
}

std::string base64Encode(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  if (i + 1 == bytes.size()) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
      } else if (padding > 0 || (v[k] = value(c)) < 0) {
        return std::nullopt;
      }
    }
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xff);
    if (padding < 2) out += static_cast<char>((n >> 8) & 0xff);
    if (padding < 1) out += static_cast<char>(n & 0xff);
  }
  return out;
}

std::string htmlEscape(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

Answer Answer::json(int status, const Json& body) {
  Answer answer;
  answer.status = status;
  answer.body = body.dump();
  return answer;
}

Answer Answer::none(int status) {
  Answer answer;
  answer.status = status;
  answer.contentType.clear();
  return answer;
}

Answer Answer::html(int status, const std::string& page) {
  Answer answer;
  answer.status = status;
  answer.body = page;
  answer.contentType = "text/html; charset=utf-8";
  return answer;
}

Json documentedError(const std::string& operationId, int errorId, const std::map<std::string, std::string>& fill,
                     const Parameters& parameters, const std::string& longMessage) {
  const auto documented = Documents::get().error(operationId, errorId);
  Json error = {{"errorId", documented.id},
                {"domain", documented.domain},
                {"category", documented.category},
                {"message", fillMessage(documented.message, fill)}};
  if (!longMessage.empty()) error["longMessage"] = longMessage;
  if (!parameters.empty()) {
    error["parameters"] = Json::array();
    for (const auto& [name, value] : parameters) error["parameters"].push_back({{"name", name}, {"value", value}});
  }
  return error;
}

void refuse(int status, const std::string& operationId, int errorId, const std::map<std::string, std::string>& fill,
            const Parameters& parameters, const std::string& longMessage) {
  Refusal refusal;
  refusal.status = status;
  refusal.errors.push_back(documentedError(operationId, errorId, fill, parameters, longMessage));
  throw refusal;
}

Json commonErrorEntry(int errorId, const Parameters& parameters, const std::string& longMessage) {
  const auto common = Documents::get().commonError(errorId);
  Json error = {{"errorId", errorId},
                {"domain", common.at("domain")},
                {"category", common.at("category")},
                {"message", common.at("message")},
                {"longMessage", longMessage.empty() ? common.at("longMessage").get<std::string>() : longMessage}};
  if (!parameters.empty()) {
    error["parameters"] = Json::array();
    for (const auto& [name, value] : parameters) error["parameters"].push_back({{"name", name}, {"value", value}});
  }
  return error;
}

void refuseCommon(int errorId, const Parameters& parameters, const std::string& longMessage) {
  Refusal refusal;
  refusal.status = Documents::get().commonError(errorId).at("status").get<int>();
  refusal.errors.push_back(commonErrorEntry(errorId, parameters, longMessage));
  throw refusal;
}

bool isMoney(const std::string& value) {
  if (value.empty() || value.size() > 15) return false;
  std::size_t i = 0;
  std::size_t whole = 0;
  while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) ++i, ++whole;
  if (whole == 0) return false;
  if (i == value.size()) return true;
  if (value[i] != '.') return false;
  ++i;
  std::size_t decimals = 0;
  while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) ++i, ++decimals;
  return i == value.size() && decimals >= 1 && decimals <= 2;
}

long long cents(const std::string& value) {
  const auto dot = value.find('.');
  long long whole = std::stoll(value.substr(0, dot));
  long long fraction = 0;
  if (dot != std::string::npos) {
    auto decimals = value.substr(dot + 1);
    if (decimals.size() == 1) decimals += '0';
    fraction = std::stoll(decimals);
  }
  return whole * 100 + fraction;
}

std::string moneyText(long long amount) {
  std::ostringstream out;
  out << amount / 100 << '.' << std::setw(2) << std::setfill('0') << amount % 100;
  return out.str();
}

std::string currencyOfMarketplace(const std::string& marketplaceId) {
  static const std::map<std::string, std::string> currencies = {
      {"EBAY_US", "USD"}, {"EBAY_MOTORS", "USD"}, {"EBAY_CA", "CAD"}, {"EBAY_GB", "GBP"}, {"EBAY_AU", "AUD"},
      {"EBAY_AT", "EUR"}, {"EBAY_BE", "EUR"},     {"EBAY_FR", "EUR"}, {"EBAY_DE", "EUR"}, {"EBAY_IT", "EUR"},
      {"EBAY_NL", "EUR"}, {"EBAY_ES", "EUR"},     {"EBAY_IE", "EUR"}, {"EBAY_CH", "CHF"}, {"EBAY_PL", "PLN"},
      {"EBAY_HK", "HKD"}, {"EBAY_SG", "SGD"},     {"EBAY_MY", "MYR"}, {"EBAY_PH", "PHP"}, {"EBAY_IN", "INR"}};
  const auto found = currencies.find(marketplaceId);
  return found == currencies.end() ? "USD" : found->second;
}

// --- Impl ---------------------------------------------------------------

Impl::Impl(EbaySimulatorOptions opts) : options(std::move(opts)), random(std::random_device{}()) {
  accessTokenLifetime = options.accessTokenLifetime;
}

std::string Impl::randomText(std::size_t bytes) {
  std::string raw;
  for (std::size_t i = 0; i < bytes; ++i) raw += static_cast<char>(random() & 0xff);
  return base64Encode(raw);
}

void Impl::resetState() {
  accounts.clear();
  offers.clear();
  listings.clear();
  orders.clear();
  images.clear();
  accessTokens.clear();
  refreshTokens.clear();
  codes.clear();
  faults.clear();
  counts.clear();
  refusingRefreshes = false;
  accessTokenLifetime = options.accessTokenLifetime;
  // eBay's ids are long numbers; starting them high keeps them from looking
  // like small counters a connector could confuse with its own ids.
  nextOffer = 5005317000;
  nextListing = 110553000000;
  nextOrder = 1000;
  addAccountLocked(options.defaultAccount);
}

void Impl::addAccountLocked(const EbaySellerAccount& given) {
  auto account = given;
  if (account.clientId.empty() || account.clientSecret.empty() || account.ruName.empty() || account.username.empty()) {
    throw EbaySimulatorError("an account needs clientId, clientSecret, ruName and username");
  }
  if (account.userId.empty()) account.userId = "u" + base64Encode(account.username).substr(0, 10);
  for (const auto& [name, existing] : accounts) {
    if (name == account.username) throw EbaySimulatorError("an account named " + name + " exists");
    if (existing.keys.clientId == account.clientId) {
      throw EbaySimulatorError("an account with client id " + account.clientId + " exists");
    }
  }
  AccountState state;
  state.keys = account;
  if (account.location) {
    state.locations[account.location->merchantLocationKey] = {
        {"location", {{"address", {{"postalCode", account.location->postalCode}, {"country", account.location->country}}}}},
        {"locationTypes", {"WAREHOUSE"}},
        {"merchantLocationStatus", "ENABLED"},
        {"name", account.location->name}};
  }
  accounts.emplace(account.username, std::move(state));
}

AccountState& Impl::accountOf(const Call& call) { return accounts.at(call.account); }

const AccountState* Impl::accountByClientId(const std::string& clientId) const {
  for (const auto& [name, account] : accounts) {
    (void)name;
    if (account.keys.clientId == clientId) return &account;
  }
  return nullptr;
}

namespace {

// What the Content-Language header may name (eBay's locales).
bool knownLocale(const std::string& value) {
  static const std::set<std::string> locales = {"en-US", "en-CA", "fr-CA", "en-GB", "en-AU", "en-IN", "en-IE",
                                                "en-SG", "en-MY", "en-PH", "en-HK", "de-AT", "de-CH", "de-DE",
                                                "fr-BE", "nl-BE", "fr-FR", "it-IT", "es-ES", "nl-NL", "pl-PL",
                                                "zh-HK", "zh-TW", "zh-CN", "ru-RU"};
  return locales.count(value) > 0;
}

std::string mediaType(const std::string& contentType) {
  auto type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type;
}

// The system error each API answers a failure of its own with.
Json systemError(const std::string& document) {
  static const std::map<std::string, std::pair<std::string, int>> systemErrors = {
      {"sell_inventory_v1_oas3.json", {"createOffer", 25001}},
      {"sell_account_v1_oas3.json", {"getFulfillmentPolicies", 20500}},
      {"sell_fulfillment_v1_oas3.json", {"getOrders", 30500}},
      {"commerce_media_v1_beta_oas3.json", {"createImageFromFile", 190000}},
      {"commerce_taxonomy_v1_oas3.json", {"getDefaultCategoryTreeId", 62000}},
      {"commerce_identity_v1_oas3.json", {"getUser", 140000}}};
  const auto found = systemErrors.find(document);
  if (found == systemErrors.end()) {
    return {{"errorId", 10001},
            {"domain", "ACCESS"},
            {"category", "APPLICATION"},
            {"message", "System error"},
            {"longMessage", "There was a problem with an eBay internal system or process. Contact eBay developer "
                            "support for assistance."}};
  }
  return ebay::documentedError(found->second.first, found->second.second);
}

using Handler = Answer (Impl::*)(Call&);

struct Route {
  std::string operationId;       // what the request counts toward
  const Operation* operation = nullptr;  // the documented operation, if any
  Handler handler = nullptr;
  std::map<std::string, std::string> path;
  bool notFound = false;
  bool wrongMethod = false;
};

Handler handlerFor(const std::string& operationId) {
  static const std::map<std::string, Handler> handlers = {
      {"getUser", &Impl::getUser},
      {"getFulfillmentPolicies", &Impl::getPolicies},
      {"getPaymentPolicies", &Impl::getPolicies},
      {"getReturnPolicies", &Impl::getPolicies},
      {"getInventoryLocations", &Impl::getInventoryLocations},
      {"createInventoryLocation", &Impl::createInventoryLocation},
      {"getInventoryLocation", &Impl::getInventoryLocation},
      {"createOrReplaceInventoryItem", &Impl::createOrReplaceInventoryItem},
      {"getInventoryItem", &Impl::getInventoryItem},
      {"getInventoryItems", &Impl::getInventoryItems},
      {"createOffer", &Impl::createOffer},
      {"updateOffer", &Impl::updateOffer},
      {"getOffers", &Impl::getOffers},
      {"getOffer", &Impl::getOffer},
      {"publishOffer", &Impl::publishOffer},
      {"withdrawOffer", &Impl::withdrawOffer},
      {"bulkUpdatePriceQuantity", &Impl::bulkUpdatePriceQuantity},
      {"createImageFromFile", &Impl::createImageFromFile},
      {"getImage", &Impl::getImage},
      {"getDefaultCategoryTreeId", &Impl::getDefaultCategoryTreeId},
      {"getCategorySuggestions", &Impl::getCategorySuggestions},
      {"getItemAspectsForCategory", &Impl::getItemAspectsForCategory},
      {"getOrders", &Impl::getOrders},
      {"getOrder", &Impl::getOrder}};
  const auto found = handlers.find(operationId);
  return found == handlers.end() ? nullptr : found->second;
}

Route resolve(const httplib::Request& request) {
  Route route;
  const auto& path = request.path;
  const auto& method = request.method;
  auto under = [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0 && path.size() > prefix.size(); };
  if (path == "/oauth2/authorize") {
    route.operationId = "authorize";
    route.handler = &Impl::authorize;
    route.wrongMethod = method != "GET";
  } else if (path == "/consent/accepted") {
    route.operationId = "consentAccepted";
    route.handler = &Impl::consentAccepted;
    route.wrongMethod = method != "GET";
  } else if (path == "/identity/v1/oauth2/token") {
    route.operationId = "token";
    route.handler = &Impl::token;
    route.wrongMethod = method != "POST";
  } else if (under("/itm/") && path.find('/', 5) == std::string::npos) {
    route.operationId = "listingPage";
    route.handler = &Impl::listingPage;
    route.path["listingId"] = path.substr(5);
    route.wrongMethod = method != "GET";
  } else if (under("/images/") && path.find('/', 8) == std::string::npos) {
    route.operationId = "imageFile";
    route.handler = &Impl::imageFile;
    route.path["imageId"] = path.substr(8);
    route.wrongMethod = method != "GET";
  } else {
    auto match = Documents::get().match(method, path);
    if (match.operation) {
      route.operation = match.operation;
      route.operationId = match.operation->operationId;
      route.handler = handlerFor(route.operationId);
      route.path = std::move(match.pathParameters);
      route.notFound = route.handler == nullptr;
    } else {
      route.notFound = true;
      route.wrongMethod = match.otherMethodsOnly;
    }
  }
  return route;
}

std::string bearerToken(const httplib::Request& request) {
  const auto header = request.get_header_value("Authorization");
  if (header.rfind("Bearer ", 0) != 0) return {};
  auto token = header.substr(7);
  while (!token.empty() && token.front() == ' ') token.erase(token.begin());
  return token;
}

// The connection a request came on, found among this process's sockets by
// its two ends, so that an answer can be lost as a dropped connection is:
// httplib gives a handler no socket, and closing it unanswered is the only
// way a client sees "no reply" rather than a truncated one.
void shutdownConnection(const httplib::Request& request, std::uint16_t serverPort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (const auto* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2) continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) != serverPort) continue;
    size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
    if (ntohs(peer.sin_port) != request.remote_port) continue;
    ::shutdown(fd, SHUT_RDWR);
    break;
  }
  closedir(dir);
}

void writeAnswer(const Answer& answer, httplib::Response& response) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (!answer.contentType.empty()) {
    response.set_content(answer.body, answer.contentType.c_str());
  } else {
    response.body.clear();
  }
}

Answer refusalAnswer(const Refusal& refusal) {
  auto answer = Answer::json(refusal.status, {{"errors", refusal.errors}});
  answer.headers = refusal.headers;
  return answer;
}

bool isJsonBody(const Operation& operation) {
  return std::find(operation.bodyContentTypes.begin(), operation.bodyContentTypes.end(), "application/json") !=
         operation.bodyContentTypes.end();
}

}  // namespace

}  // namespace ebay

// --- the dispatcher -------------------------------------------------------

namespace {

struct Dispatch {
  Impl& impl;

  // The documents' rules that hold before an operation looks at its request:
  // a valid user token with one of its scopes, the required headers, and a
  // body that reads as the operation's schema.
  void admit(Call& call, const ebay::Route& route) {
    using namespace ebay;
    const auto& operation = *route.operation;
    const auto& request = call.request;
    if (!request.has_header("Authorization")) refuseCommon(1002);
    const auto token = bearerToken(request);
    const auto found = impl.accessTokens.find(token);
    if (token.empty() || found == impl.accessTokens.end() || Clock::now() >= found->second.expiresAt ||
        impl.accounts.count(found->second.account) == 0) {
      refuseCommon(1001);
    }
    const auto& granted = found->second;
    const bool applicationCall = operation.document == "commerce_taxonomy_v1_oas3.json";
    bool scoped = false;
    for (const auto& scope : operation.scopes) scoped = scoped || granted.scopes.count(scope) > 0;
    if (!scoped || (!granted.user && !applicationCall)) refuseCommon(1100);
    call.account = granted.account;

    const bool inventory = operation.document == "sell_inventory_v1_oas3.json";
    auto badHeader = [&](const std::string& name) {
      if (inventory) {
        refuse(400, operation.operationId, 25709, {{"fieldName", "header " + name + "."}},
               {{"fieldName", name}});
      }
      refuseCommon(2004, {{"reason", "Invalid value for header " + name}});
    };
    for (const auto& header : operation.requiredHeaders) {
      const auto value = request.get_header_value(header);
      if (header == "Content-Language") {
        if (!knownLocale(value)) badHeader(header);
      } else if (header == "Content-Type") {
        const auto type = mediaType(value);
        const bool wanted = operation.bodyContentTypes.empty()
                                ? type == "multipart/form-data"
                                : std::find(operation.bodyContentTypes.begin(), operation.bodyContentTypes.end(),
                                            type) != operation.bodyContentTypes.end();
        if (!wanted) badHeader(header);
      } else if (value.empty()) {
        badHeader(header);
      }
    }
    if (isJsonBody(operation)) {
      if (request.body.empty()) {
        if (operation.bodyRequired) refuseCommon(2004, {{"reason", "The request has no body"}});
        call.body = Json::object();
        return;
      }
      try {
        call.body = Json::parse(request.body);
      } catch (const Json::parse_error&) {
        refuseCommon(2004, {{"reason", "Could not serialize the request body"}});
      }
      if (!operation.bodySchema.empty()) {
        if (!call.body.is_object()) refuseCommon(2004, {{"reason", "Could not serialize the request body"}});
        if (const auto bad = Documents::get().firstUnfitMember(call.body, operation.bodySchema)) {
          refuseCommon(2004, {{"reason", "Could not serialize field [" + *bad + "]"}});
        }
      }
    }
  }

  ebay::Answer faultAnswer(const EbayFault& fault, const ebay::Route& route) {
    using namespace ebay;
    const auto document = route.operation ? route.operation->document : std::string{};
    if (fault.kind == EbayFaultKind::TooManyRequests) {
      auto answer = Answer::json(429, {{"errors", Json::array({commonErrorEntry(2001)})}});
      if (fault.retryAfter.count() > 0) answer.headers.push_back({"Retry-After", std::to_string(fault.retryAfter.count())});
      return answer;
    }
    if (route.operationId == "token") {
      return Answer::json(500, {{"error", "server_error"},
                                {"error_description", "The authorization server encountered an unexpected condition"}});
    }
    return Answer::json(500, {{"errors", Json::array({systemError(document)})}});
  }

  std::optional<EbayFault> takeFault(const httplib::Request& request) {
    for (auto it = impl.faults.begin(); it != impl.faults.end(); ++it) {
      if (!it->method.empty() && it->method != request.method) continue;
      if (request.path.rfind(it->pathPrefix, 0) != 0) continue;
      auto fault = *it;
      if (--it->count <= 0) impl.faults.erase(it);
      return fault;
    }
    return std::nullopt;
  }

  void operator()(const httplib::Request& request, httplib::Response& response) {
    using namespace ebay;
    std::optional<EbayFault> fault;
    Answer answer;
    {
      std::unique_lock lock(impl.mutex);
      auto route = resolve(request);
      if (!route.operationId.empty()) ++impl.counts[route.operationId].requests;
      fault = takeFault(request);
      const bool refusedByFault =
          fault && (fault->kind == EbayFaultKind::ServerError || fault->kind == EbayFaultKind::TooManyRequests);
      if (refusedByFault) {
        answer = faultAnswer(*fault, route);
      } else if (route.notFound || route.wrongMethod) {
        Refusal notFound;
        notFound.status = 404;
        notFound.errors.push_back(commonErrorEntry(2002, {},
                                                   route.wrongMethod
                                                       ? "No " + request.method + " is served on " + request.path
                                                       : "No resource is served on " + request.path));
        answer = refusalAnswer(notFound);
      } else {
        Call call{request, route.operation, route.path, {}, {}};
        try {
          if (route.operation) admit(call, route);
          answer = (impl.*route.handler)(call);
        } catch (const Refusal& refusal) {
          answer = refusalAnswer(refusal);
        }
        if (answer.status >= 200 && answer.status < 400 && !route.operationId.empty()) {
          ++impl.counts[route.operationId].applied;
        }
      }
      if (fault && (fault->kind == EbayFaultKind::LateAnswer || fault->kind == EbayFaultKind::Delay)) {
        auto delay = fault->delay;
        if (fault->kind == EbayFaultKind::LateAnswer && delay.count() <= 0) delay = std::chrono::seconds(30);
        impl.wake.wait_for(lock, delay, [&] { return impl.stopping; });
      }
    }
    if (fault && fault->kind == EbayFaultKind::DropAnswer) {
      shutdownConnection(request, impl.port);
      response.status = 500;
      return;
    }
    writeAnswer(answer, response);
  }
};

// --- control over HTTP ------------------------------------------------------

Json controlMessage(const std::string& message) { return {{"message", message}}; }

EbaySellerAccount accountFromJson(const Json& body) {
  if (!body.is_object()) throw EbaySimulatorError("the account must be a JSON object");
  auto account = EbaySellerAccount::sample();
  auto text = [&](const char* name) -> std::string {
    if (!body.contains(name)) return {};
    if (!body[name].is_string()) throw EbaySimulatorError(std::string(name) + " must be a string");
    return body[name].get<std::string>();
  };
  account.clientId = text("clientId");
  account.clientSecret = text("clientSecret");
  account.ruName = text("ruName");
  account.username = text("username");
  account.userId = text("userId");
  auto policies = [&](const char* name, std::vector<EbayPolicy>& into) {
    if (!body.contains(name)) return;
    if (!body[name].is_array()) throw EbaySimulatorError(std::string(name) + " must be an array");
    into.clear();
    for (const auto& p : body[name]) {
      if (!p.is_object() || !p.contains("id") || !p["id"].is_string()) {
        throw EbaySimulatorError(std::string(name) + " holds {id, name} objects");
      }
      into.push_back({p["id"].get<std::string>(), p.value("name", p["id"].get<std::string>())});
    }
  };
  policies("fulfillmentPolicies", account.fulfillmentPolicies);
  policies("paymentPolicies", account.paymentPolicies);
  policies("returnPolicies", account.returnPolicies);
  if (body.contains("location") && !body["location"].is_null()) {
    const auto& l = body["location"];
    if (!l.is_object() || !l.contains("merchantLocationKey")) {
      throw EbaySimulatorError("location holds merchantLocationKey, postalCode, country and name");
    }
    account.location = EbayInventoryLocation{l.value("merchantLocationKey", ""), l.value("postalCode", ""),
                                             l.value("country", "US"), l.value("name", "")};
  }
  return account;
}

EbayFault faultFromJson(const Json& body) {
  static const std::map<std::string, EbayFaultKind> kinds = {{"SERVER_ERROR", EbayFaultKind::ServerError},
                                                             {"TOO_MANY_REQUESTS", EbayFaultKind::TooManyRequests},
                                                             {"DROP_ANSWER", EbayFaultKind::DropAnswer},
                                                             {"LATE_ANSWER", EbayFaultKind::LateAnswer},
                                                             {"DELAY", EbayFaultKind::Delay}};
  if (!body.is_object() || !body.contains("kind") || !body["kind"].is_string() ||
      kinds.count(body["kind"].get<std::string>()) == 0) {
    throw EbaySimulatorError(
        "kind must be SERVER_ERROR, TOO_MANY_REQUESTS, DROP_ANSWER, LATE_ANSWER or DELAY");
  }
  EbayFault fault;
  fault.kind = kinds.at(body["kind"].get<std::string>());
  fault.method = body.value("method", "");
  fault.pathPrefix = body.value("pathPrefix", "");
  fault.count = body.value("count", 1);
  fault.retryAfter = std::chrono::seconds(body.value("retryAfterSeconds", 0));
  fault.delay = std::chrono::milliseconds(body.value("delayMs", 0));
  return fault;
}

}  // namespace

// --- the public class --------------------------------------------------------

EbaySellerAccount EbaySellerAccount::sample(const std::string& suffix) {
  EbaySellerAccount account;
  account.clientId = "pw-sim-app" + suffix;
  account.clientSecret = "pw-sim-secret" + suffix;
  account.ruName = "pw-sim-runame" + suffix;
  account.username = "pw_sim_seller" + suffix;
  account.fulfillmentPolicies = {{"6196932000" + suffix, "Shipping: USPS Ground Advantage"}};
  account.paymentPolicies = {{"6196933000" + suffix, "Payment: eBay managed payments"}};
  account.returnPolicies = {{"6196934000" + suffix, "Returns: 30 days, buyer pays"}};
  return account;
}

const std::string& EbaySimulator::connectorScopes() {
  static const std::string scopes = [] {
    std::string joined;
    for (const std::string& scope : pw::marketplaces::ebay::kScopes) joined += (joined.empty() ? "" : " ") + scope;
    return joined;
  }();
  return scopes;
}

EbaySimulator::EbaySimulator(EbaySimulatorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
  auto& impl = *impl_;
  impl.resetState();
  auto& server = impl.server;
  // Photos of a few megabytes are normal; past the image limit the answer is
  // eBay's own refusal, so the transport takes a good deal more.
  server.set_payload_max_length(impl.options.maxImageBytes * 4 + 1024 * 1024);
  server.set_read_timeout(30, 0);
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  auto control = [this](const httplib::Request& request, httplib::Response& response) {
    Json answer;
    int status = 200;
    try {
      Json body = request.body.empty() ? Json::object() : Json::parse(request.body);
      const auto& path = request.path;
      const auto& method = request.method;
      if (method == "POST" && path == "/control/reset") {
        reset();
        status = 204;
      } else if (method == "POST" && path == "/control/accounts") {
        const auto account = accountFromJson(body);
        addAccount(account);
        status = 201;
        answer = {{"username", account.username}, {"clientId", account.clientId}};
      } else if (method == "POST" && path == "/control/orders") {
        EbayOrderRequest order;
        order.sku = body.value("sku", "");
        order.listingId = body.value("listingId", "");
        order.buyer = body.value("buyer", order.buyer);
        if (body.contains("price")) {
          if (!body["price"].is_string()) throw EbaySimulatorError("price must be a string such as \"19.99\"");
          order.price = body["price"].get<std::string>();
        }
        order.accountUsername = body.value("account", "");
        const auto created = createOrder(order);
        status = 201;
        answer = {{"orderId", created.orderId}, {"lineItemId", created.lineItemId}, {"listingId", created.listingId}};
      } else if (method == "POST" && path == "/control/faults") {
        addFault(faultFromJson(body));
        status = 201;
        answer = {{"faults", "added"}};
      } else if (method == "DELETE" && path == "/control/faults") {
        clearFaults();
        status = 204;
      } else if (method == "POST" && path == "/control/expire-tokens") {
        expireAccessTokens();
        status = 204;
      } else if (method == "POST" && path == "/control/refuse-refreshes") {
        refuseRefreshes(body.value("refuse", true));
        status = 204;
      } else if (method == "POST" && path == "/control/token-lifetime") {
        if (!body.contains("seconds") || !body["seconds"].is_number_integer()) {
          throw EbaySimulatorError("seconds must be a whole number");
        }
        setAccessTokenLifetime(std::chrono::seconds(body["seconds"].get<long long>()));
        status = 204;
      } else if (method == "POST" && path == "/control/consent") {
        answer = {{"code", grantConsent(body.value("clientId", ""), body.value("scopes", ""))}};
      } else if (method == "GET" && path == "/control/state") {
        answer = state().toJson();
      } else {
        status = 404;
        answer = controlMessage("no control " + method + " " + path);
      }
    } catch (const Json::exception& e) {
      status = 400;
      answer = controlMessage(std::string("the body is not the JSON expected: ") + e.what());
    } catch (const EbaySimulatorError& e) {
      status = 400;
      answer = controlMessage(e.what());
    }
    response.status = status;
    if (status != 204) response.set_content(answer.dump(), "application/json");
  };
  auto dispatch = [&impl](const httplib::Request& request, httplib::Response& response) {
    Dispatch{impl}(request, response);
  };
  // Control first: httplib tries a method's patterns in the order given.
  server.Get("/control/.*", control);
  server.Post("/control/.*", control);
  server.Put("/control/.*", control);
  server.Delete("/control/.*", control);
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Put(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Patch(".*", dispatch);
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
    std::string what = "unknown";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    response.status = 500;
    response.set_content(Json({{"errors", Json::array({{{"errorId", 10001},
                                                        {"domain", "ACCESS"},
                                                        {"category", "APPLICATION"},
                                                        {"message", "System error"},
                                                        {"longMessage", "The simulator failed: " + what}}})}})
                             .dump(),
                         "application/json");
  });

  const int bound = impl.options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                           : (server.bind_to_port("127.0.0.1", impl.options.port) ? impl.options.port : -1);
  if (bound <= 0) throw EbaySimulatorError("the eBay simulator cannot listen on 127.0.0.1:" + std::to_string(impl.options.port));
  impl.port = static_cast<std::uint16_t>(bound);
  impl.baseUrl = "http://127.0.0.1:" + std::to_string(impl.port);
  impl.listener = std::thread([&server] { server.listen_after_bind(); });
  // stop() only stops a server that has begun listening: wait for that, so
  // that a simulator stopped at once is not left listening.
  while (!server.is_running()) std::this_thread::yield();
}

EbaySimulator::~EbaySimulator() { stop(); }

std::string EbaySimulator::baseUrl() const { return impl_->baseUrl; }

std::uint16_t EbaySimulator::port() const { return impl_->port; }

void EbaySimulator::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

void EbaySimulator::reset() {
  std::lock_guard lock(impl_->mutex);
  impl_->resetState();
}

void EbaySimulator::addAccount(const EbaySellerAccount& account) {
  std::lock_guard lock(impl_->mutex);
  impl_->addAccountLocked(account);
}

EbayCreatedOrder EbaySimulator::createOrder(const EbayOrderRequest& order) {
  std::lock_guard lock(impl_->mutex);
  return impl_->createOrderLocked(order);
}

void EbaySimulator::addFault(const EbayFault& fault) {
  if (fault.count <= 0) throw EbaySimulatorError("a fault's count must be at least 1");
  std::lock_guard lock(impl_->mutex);
  impl_->faults.push_back(fault);
}

void EbaySimulator::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

void EbaySimulator::expireAccessTokens() {
  std::lock_guard lock(impl_->mutex);
  const auto past = Clock::now() - std::chrono::seconds(1);
  for (auto& [token, access] : impl_->accessTokens) {
    (void)token;
    access.expiresAt = std::min(access.expiresAt, past);
  }
}

void EbaySimulator::refuseRefreshes(bool refuse) {
  std::lock_guard lock(impl_->mutex);
  impl_->refusingRefreshes = refuse;
}

void EbaySimulator::setAccessTokenLifetime(std::chrono::seconds lifetime) {
  if (lifetime.count() < 0) throw EbaySimulatorError("a token lifetime cannot be negative");
  std::lock_guard lock(impl_->mutex);
  impl_->accessTokenLifetime = lifetime;
}

std::string EbaySimulator::grantConsent(const std::string& clientId, const std::string& scopes) {
  std::lock_guard lock(impl_->mutex);
  const auto* account = impl_->accountByClientId(clientId);
  if (!account) throw EbaySimulatorError("no account has client id " + clientId);
  std::set<std::string> granted;
  std::istringstream words(scopes.empty() ? connectorScopes() : scopes);
  for (std::string scope; words >> scope;) {
    if (!ebay::Documents::get().knownScope(scope)) throw EbaySimulatorError("eBay has no scope " + scope);
    granted.insert(scope);
  }
  return impl_->newAuthorizationCode(*account, granted, account->keys.ruName);
}

EbayState EbaySimulator::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stateLocked();
}

// --- the state read ---------------------------------------------------------

EbayState Impl::stateLocked() const {
  EbayState state;
  for (const auto& [id, offer] : offers) {
    (void)id;
    EbayOfferState o;
    o.account = offer.account;
    o.offerId = offer.offerId;
    o.sku = offer.sku();
    o.marketplaceId = offer.marketplaceId();
    o.format = offer.format();
    o.status = offer.status;
    const auto pricing = offer.details.value("pricingSummary", Json::object());
    const char* priceMember = o.format == "AUCTION" ? "auctionStartPrice" : "price";
    if (pricing.contains(priceMember) && pricing[priceMember].is_object()) {
      if (pricing[priceMember].contains("value")) o.price = pricing[priceMember].value("value", "");
      if (pricing[priceMember].contains("currency")) o.currency = pricing[priceMember].value("currency", "");
    }
    if (offer.details.contains("availableQuantity") && offer.details["availableQuantity"].is_number_integer()) {
      o.availableQuantity = offer.details["availableQuantity"].get<int>();
    }
    o.categoryId = offer.details.value("categoryId", "");
    const auto policies = offer.details.value("listingPolicies", Json::object());
    o.bestOfferEnabled = policies.contains("bestOfferTerms") && policies["bestOfferTerms"].is_object() &&
                         policies["bestOfferTerms"].value("bestOfferEnabled", false);
    o.listingId = offer.listingId;
    o.listingStatus = offer.listingStatus;
    o.soldQuantity = offer.soldQuantity;
    state.offers.push_back(std::move(o));
  }
  for (const auto& [name, account] : accounts) {
    for (const auto& [sku, item] : account.items) {
      EbayInventoryItemState i;
      i.account = name;
      i.sku = sku;
      i.condition = item.body.value("condition", "");
      const auto product = item.body.value("product", Json::object());
      i.title = product.value("title", "");
      for (const auto& url : product.value("imageUrls", Json::array())) i.imageUrls.push_back(url.get<std::string>());
      const auto aspects = product.value("aspects", Json::object());
      for (const auto& [aspect, values] : aspects.items()) {
        for (const auto& v : values) i.aspects[aspect].push_back(v.get<std::string>());
      }
      const auto availability = item.body.value("availability", Json::object());
      const auto ship = availability.value("shipToLocationAvailability", Json::object());
      if (ship.contains("quantity") && ship["quantity"].is_number_integer()) i.quantity = ship["quantity"].get<int>();
      state.inventoryItems.push_back(std::move(i));
    }
  }
  for (const auto& order : orders) {
    EbayOrderState o;
    o.account = order.account;
    o.orderId = order.body.value("orderId", "");
    o.lineItemId = order.body["lineItems"][0].value("lineItemId", "");
    o.listingId = order.listingId;
    o.sku = order.sku;
    o.buyer = order.body["buyer"].value("username", "");
    o.price = order.body["lineItems"][0]["lineItemCost"].value("value", "");
    o.currency = order.body["lineItems"][0]["lineItemCost"].value("currency", "");
    o.creationDate = order.body.value("creationDate", "");
    o.lastModifiedDate = order.body.value("lastModifiedDate", "");
    state.orders.push_back(std::move(o));
  }
  for (const auto& [id, image] : images) {
    state.images.push_back({image.account, id, baseUrl + "/images/" + id, image.contentType, image.bytes.size()});
  }
  state.operations = counts;
  return state;
}

nlohmann::json EbayState::toJson() const {
  Json out = {{"offers", Json::array()},
              {"inventoryItems", Json::array()},
              {"orders", Json::array()},
              {"images", Json::array()},
              {"operations", Json::object()}};
  for (const auto& o : offers) {
    Json j = {{"account", o.account},       {"offerId", o.offerId},   {"sku", o.sku},
              {"marketplaceId", o.marketplaceId}, {"format", o.format}, {"status", o.status},
              {"categoryId", o.categoryId}, {"bestOfferEnabled", o.bestOfferEnabled},
              {"soldQuantity", o.soldQuantity}};
    j["price"] = o.price ? Json(*o.price) : Json(nullptr);
    j["currency"] = o.currency ? Json(*o.currency) : Json(nullptr);
    j["availableQuantity"] = o.availableQuantity ? Json(*o.availableQuantity) : Json(nullptr);
    j["listingId"] = o.listingId.empty() ? Json(nullptr) : Json(o.listingId);
    j["listingStatus"] = o.listingStatus.empty() ? Json(nullptr) : Json(o.listingStatus);
    out["offers"].push_back(std::move(j));
  }
  for (const auto& i : inventoryItems) {
    Json j = {{"account", i.account}, {"sku", i.sku},       {"condition", i.condition},
              {"title", i.title},     {"imageUrls", i.imageUrls}, {"aspects", i.aspects}};
    j["quantity"] = i.quantity ? Json(*i.quantity) : Json(nullptr);
    out["inventoryItems"].push_back(std::move(j));
  }
  for (const auto& o : orders) {
    out["orders"].push_back({{"account", o.account},
                             {"orderId", o.orderId},
                             {"lineItemId", o.lineItemId},
                             {"listingId", o.listingId},
                             {"sku", o.sku},
                             {"buyer", o.buyer},
                             {"price", o.price},
                             {"currency", o.currency},
                             {"creationDate", o.creationDate},
                             {"lastModifiedDate", o.lastModifiedDate}});
  }
  for (const auto& i : images) {
    out["images"].push_back({{"account", i.account},
                             {"imageId", i.imageId},
                             {"imageUrl", i.imageUrl},
                             {"contentType", i.contentType},
                             {"bytes", i.bytes}});
  }
  for (const auto& [operation, count] : operations) {
    out["operations"][operation] = {{"requests", count.requests}, {"applied", count.applied}};
  }
  return out;
}

int EbayState::requests(const std::string& operationId) const {
  const auto found = operations.find(operationId);
  return found == operations.end() ? 0 : found->second.requests;
}

int EbayState::applied(const std::string& operationId) const {
  const auto found = operations.find(operationId);
  return found == operations.end() ? 0 : found->second.applied;
}

}  // namespace pw::testing
