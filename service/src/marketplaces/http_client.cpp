#include "marketplaces/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace pw::marketplaces {

namespace {

// No marketplace answer we read comes near this; a larger one is a fault
// (or a hostile host), not something to hold in memory.
constexpr std::size_t kMaxAnswerBytes = 32u * 1024 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl could not start");
  });
}

// Loopback must never go through a proxy (the tests' simulators, and a
// token sent to a proxy in the clear); the user's own exceptions stay.
std::string no_proxy_list() {
  std::string list = "localhost,127.0.0.0/8,::1";
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    if (const char* extra = std::getenv(name); extra && *extra) {
      list += ',';
      list += extra;
      break;
    }
  }
  return list;
}

size_t collect_body(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const size_t bytes = size * count;
  if (body->size() + bytes > kMaxAnswerBytes) return 0;  // aborts the transfer
  body->append(data, bytes);
  return bytes;
}

size_t collect_header(char* data, size_t size, size_t count, void* target) {
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(target);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // A status line starts the headers of a new answer (after a 100 Continue
  // or an informational answer): only the last answer's count.
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();
    return bytes;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  headers->emplace_back(lower(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  return bytes;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct EasyFree {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

bool has_header(const HttpRequest& request, std::string_view name) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const auto& header) { return lower(header.first) == lower(name); });
}

// --- HTTP dates (RFC 9110: IMF-fixdate, and the obsolete RFC 850 and asctime forms)

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::optional<unsigned> month_number(const char* name) {
  for (unsigned i = 0; i < kMonths.size(); ++i) {
    if (std::strcmp(kMonths[i], name) == 0) return i + 1;
  }
  return std::nullopt;
}

bool is_weekday(std::string_view name, bool long_form) {
  constexpr std::array<std::string_view, 7> short_names = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  constexpr std::array<std::string_view, 7> long_names = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                          "Friday", "Saturday", "Sunday"};
  const auto& names = long_form ? long_names : short_names;
  return std::find(names.begin(), names.end(), name) != names.end();
}

unsigned days_in_month(unsigned year, unsigned month) {
  constexpr std::array<unsigned, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<Millis> civil_millis(unsigned year, const char* month_name, unsigned day, unsigned hour,
                                   unsigned minute, unsigned second) {
  const auto month = month_number(month_name);
  if (!month || year < 1970 || year > 9999 || day < 1 || day > days_in_month(year, *month) || hour > 23 ||
      minute > 59 || second > 60) {
    return std::nullopt;
  }
  return millis_from_civil(static_cast<int>(year), *month, day) +
         ((hour * 60 + minute) * 60 + static_cast<Millis>(second)) * 1000;
}

std::optional<Millis> parse_http_date(const std::string& text) {
  char weekday[16] = {};
  char month[4] = {};
  unsigned day = 0, year = 0, hour = 0, minute = 0, second = 0;
  int used = -1;
  const int length = static_cast<int>(text.size());
  // Sun, 06 Nov 1994 08:49:37 GMT
  if (std::sscanf(text.c_str(), "%3[A-Za-z], %2u %3[A-Za-z] %4u %2u:%2u:%2u GMT%n", weekday, &day, month, &year,
                  &hour, &minute, &second, &used) == 7 &&
      used == length && is_weekday(weekday, false)) {
    return civil_millis(year, month, day, hour, minute, second);
  }
  used = -1;
  // Sunday, 06-Nov-94 08:49:37 GMT (a two-digit year: this century below 70)
  if (std::sscanf(text.c_str(), "%9[A-Za-z], %2u-%3[A-Za-z]-%2u %2u:%2u:%2u GMT%n", weekday, &day, month, &year,
                  &hour, &minute, &second, &used) == 7 &&
      used == length && is_weekday(weekday, true)) {
    return civil_millis(year < 70 ? 2000 + year : 1900 + year, month, day, hour, minute, second);
  }
  used = -1;
  // Sun Nov  6 08:49:37 1994
  if (std::sscanf(text.c_str(), "%3[A-Za-z] %3[A-Za-z] %2u %2u:%2u:%2u %4u%n", weekday, month, &day, &hour, &minute,
                  &second, &year, &used) == 7 &&
      used == length && is_weekday(weekday, false)) {
    return civil_millis(year, month, day, hour, minute, second);
  }
  return std::nullopt;
}

// --- endpoint addresses

bool is_loopback_host(const std::string& host, bool bracketed) {
  if (bracketed) {
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&address)) return true;
    return IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127;
  }
  if (lower(host) == "localhost") return true;
  // inet_pton takes only the strict dotted quad: no octal, hex or short
  // forms that a resolver would read as some other address.
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

bool is_host_name(std::string_view host) {
  return std::all_of(host.begin(), host.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

HttpClient::HttpClient() { init_curl_once(); }

HttpOutcome HttpClient::send(const HttpRequest& request) const {
  std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
  if (!handle) return TransportFailure{"the HTTP request could not be started", false};
  CURL* h = handle.get();

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  const std::string no_proxy = no_proxy_list();
  curl_easy_setopt(h, CURLOPT_NOPROXY, no_proxy.c_str());

  std::unique_ptr<curl_slist, SlistFree> headers;
  const auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown) {
      (void)headers.release();
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  // A waiting 100 Continue only delays a body the host takes anyway.
  add_header("Expect:");

  std::unique_ptr<curl_mime, MimeFree> mime;
  if (!request.parts.empty()) {
    mime.reset(curl_mime_init(h));
    for (const FormPart& part : request.parts) {
      curl_mimepart* field = curl_mime_addpart(mime.get());
      curl_mime_name(field, part.name.c_str());
      curl_mime_data(field, part.data.data(), part.data.size());
      if (!part.filename.empty()) curl_mime_filename(field, part.filename.c_str());
      if (!part.content_type.empty()) curl_mime_type(field, part.content_type.c_str());
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl would otherwise label every such body as a form.
    if (!has_header(request, "Content-Type")) add_header("Content-Type:");
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  HttpResponse response;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    if (code == CURLE_WRITE_ERROR) return TransportFailure{"the answer was larger than any expected", false};
    return TransportFailure{curl_easy_strerror(code), code == CURLE_OPERATION_TIMEDOUT};
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  if (const auto value = response.header("Retry-After")) {
    response.retry_after = parse_retry_after(*value, system_clock()());
  }
  return response;
}

void check_marketplace_endpoint(const std::string& url) {
  const auto refuse = [&](const std::string& why) {
    throw std::invalid_argument("The marketplace endpoint " + url + " " + why);
  };
  const std::string lowered = lower(url);
  bool secure = false;
  std::size_t rest_at = 0;
  if (lowered.rfind("https://", 0) == 0) {
    secure = true;
    rest_at = 8;
  } else if (lowered.rfind("http://", 0) == 0) {
    rest_at = 7;
  } else {
    refuse("must start with https:// (or http:// on this computer's loopback address)");
  }
  const std::string rest = url.substr(rest_at);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, authority_end);
  if (authority_end != std::string::npos && rest.substr(authority_end) != "/") {
    refuse("must be only a scheme, host and port, with no path, query or fragment");
  }
  if (authority.find('@') != std::string::npos) refuse("must not hold a user name or password");

  std::string host;
  std::string port;
  bool bracketed = false;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) refuse("has an unclosed [ in its host");
    host = authority.substr(1, close - 1);
    bracketed = true;
    const std::string after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') refuse("has something after its host that is not a port");
      port = after.substr(1);
      if (port.empty()) refuse("has an empty port");
    }
    in6_addr address{};
    if (inet_pton(AF_INET6, host.c_str(), &address) != 1) refuse("has an IPv6 address that is not valid");
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) refuse("has an empty port");
    }
    if (!is_host_name(host)) refuse("has a host that is not a valid name (an IPv6 address goes in [ ])");
  }
  if (host.empty()) refuse("has no host");
  if (!port.empty() && (!all_digits(port) || port.size() > 5 || std::stoul(port) == 0 || std::stoul(port) > 65535)) {
    refuse("has a port that is not a number from 1 to 65535");
  }
  if (!secure && !is_loopback_host(host, bracketed)) {
    refuse("must use https://: plain http:// is allowed only on 127.0.0.1, ::1 or localhost");
  }
}

std::optional<Millis> parse_retry_after(std::string_view value, Millis now) {
  const std::string_view text = trim(value);
  if (all_digits(text)) {
    // More digits than this is not a delay anyone means; it would only overflow.
    if (text.size() > 9) return std::nullopt;
    return static_cast<Millis>(std::stol(std::string(text))) * 1000;
  }
  const auto at = parse_http_date(std::string(text));
  if (!at) return std::nullopt;
  return std::max<Millis>(0, *at - now);
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += url_encode(name);
    out += '=';
    out += url_encode(value);
  }
  return out;
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace pw::marketplaces
