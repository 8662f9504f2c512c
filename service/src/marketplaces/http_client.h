// Outbound HTTP for the marketplace connectors: one request, one answer, no
// state kept between calls. Certificates are always checked, redirects are
// never followed (an answer that points elsewhere is an answer, not a
// reason to send the seller's token to another host), and nothing about a
// request or its answer is ever logged: headers carry tokens, bodies carry
// codes and secrets.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/time_text.h"

namespace pw::marketplaces {

// One part of a multipart/form-data body (a photo for an upload).
struct FormPart {
  std::string name;
  std::string filename;  // empty: a plain field
  std::string content_type;
  std::string data;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent as it is, with whatever Content-Type the headers name; ignored
  // when `parts` is not empty (the body is then multipart/form-data).
  std::string body;
  std::vector<FormPart> parts;
  // The whole exchange, connecting included. Uploads ask for longer.
  std::chrono::milliseconds timeout{30'000};
};

inline constexpr std::chrono::milliseconds kConnectTimeout{10'000};
inline constexpr std::chrono::milliseconds kUploadTimeout{120'000};

struct HttpResponse {
  long status = 0;
  // Names in lower case, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Retry-After, read when the answer arrived, in milliseconds from then.
  std::optional<Millis> retry_after;

  // The first header of that name (any case), if the answer had one.
  std::optional<std::string> header(std::string_view name) const;
};

// No answer at all: the host could not be reached, TLS failed, the answer
// was cut off or took longer than the timeout. `reason` is a fixed text
// (libcurl's own description), never anything from the request.
struct TransportFailure {
  std::string reason;
  bool timed_out = false;
};

using HttpOutcome = std::variant<HttpResponse, TransportFailure>;

class HttpClient {
 public:
  HttpClient();
  // Safe to call from several threads at once: each call has its own handle.
  HttpOutcome send(const HttpRequest& request) const;
};

// The connectors' hosts may be replaced (--marketplace-endpoint) by a base
// address: scheme, host and optional port, nothing else. Plain http:// is
// allowed only on a loopback host (127.0.0.0/8, ::1, localhost), so that a
// token never crosses a network in the clear; anything else must be
// https://. Throws std::invalid_argument with a message for the user.
void check_marketplace_endpoint(const std::string& url);

// The value of a Retry-After header (delay seconds, or an HTTP date) as a
// delay in milliseconds from `now`; a date in the past is no delay. Nothing
// for a value that is neither.
std::optional<Millis> parse_retry_after(std::string_view value, Millis now);

// Percent-encoding of a query or form value (everything but RFC 3986's
// unreserved characters).
std::string url_encode(std::string_view text);
// application/x-www-form-urlencoded from name/value pairs.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
std::string base64(std::string_view bytes);

}  // namespace pw::marketplaces
