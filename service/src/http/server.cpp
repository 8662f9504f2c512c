#include "http/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <stdexcept>

#include "http/static_files.h"
#include "photos/photo_processing.h"

namespace pw {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void reply(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(error_response(status, message).serialised(), kJson);
}

// The request's path as it was sent, still percent-encoded, without the
// query. Operations are matched on this form, so that an encoded "/" in an
// id stays part of the id instead of becoming a separator.
std::string raw_path(const httplib::Request& req) { return req.target.substr(0, req.target.find('?')); }

// The part of the path below "/api" or "/pwise", or nothing for other paths.
std::optional<std::string> api_path(const std::string& path) {
  for (std::string_view prefix : {"/api", "/pwise"}) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    if (path.size() == prefix.size()) return std::string();
    if (path[prefix.size()] == '/') return path.substr(prefix.size());
  }
  return std::nullopt;
}

bool is_json_content_type(const std::string& value) {
  std::string media = lower(value.substr(0, value.find(';')));
  media.erase(0, media.find_first_not_of(" \t"));
  media.erase(media.find_last_not_of(" \t") + 1);
  return media == "application/json";
}

std::string default_message(int status) {
  switch (status) {
    case 400:
      return "Bad request";
    case 404:
      return "Not found";
    case 405:
      return "Method not allowed";
    case 414:
      return "The request address is too long";
    case 415:
      return "Content-Type must be application/json";
    default:
      return status >= 500 ? "Internal error" : "Request failed";
  }
}

std::string too_large_message(std::size_t limit) {
  return "The request body is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

// The limit for this request's operation; a path outside /api and /pwise
// reads no body at all.
std::size_t body_limit(const httplib::Request& req) {
  const auto below = api_path(raw_path(req));
  return below ? Api::max_body_bytes(req.method, *below) : kMaxBodyBytes;
}

// httplib 0.11 holds set_payload_max_length only against a Content-Length:
// a chunked body (or one framed by the end of the connection) is read into
// memory whole, however large. So every body is read here, through a
// receiver that counts. Past the limit it keeps reading but drops the bytes,
// as httplib itself skips an over-long Content-Length body, so that the
// connection stays in step for its next request.
enum class BodyRead { Complete, TooLarge, Failed };

BodyRead read_body(const httplib::ContentReader& reader, httplib::Response& res, std::size_t limit, std::string& body) {
  std::size_t received = 0;
  const bool complete = reader([&](const char* data, std::size_t size) {
    received += size;
    if (received <= limit) body.append(data, size);
    return true;
  });
  // httplib answers 413 itself for a Content-Length over the largest limit
  // of any operation (set_payload_max_length); this one may allow less.
  if (received > limit || res.status == 413) return BodyRead::TooLarge;
  return complete ? BodyRead::Complete : BodyRead::Failed;
}

// Every path, also one holding a decoded line break (which "." does not
// match): a request that no handler takes would have its body read by
// httplib, without the limit.
constexpr const char* kEveryPath = "[\\s\\S]*";

// Gives stop() a way to close the listening socket that also works before
// the accept loop has started (httplib's own stop() does nothing then, and
// asserts if the socket is already closed).
template <class Base>
class Closable : public Base {
 public:
  using Base::Base;
  void close_listener() {
    const auto sock = this->svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) {
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
    }
  }
};

using Sha256 = std::array<unsigned char, 32>;

Sha256 sha256(std::string_view text) {
  Sha256 digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 is not available");
  }
  return digest;
}

// The credentials of "Authorization: Bearer <token>", the scheme in any case.
std::optional<std::string_view> bearer_credentials(std::string_view header) {
  constexpr std::string_view scheme = "bearer ";
  if (header.size() <= scheme.size() || lower(std::string(header.substr(0, scheme.size()))) != scheme) {
    return std::nullopt;
  }
  header.remove_prefix(scheme.size());
  header.remove_prefix(std::min(header.find_first_not_of(' '), header.size()));
  while (!header.empty() && (header.back() == ' ' || header.back() == '\t')) header.remove_suffix(1);
  if (header.empty()) return std::nullopt;
  return header;
}

// gzip at zlib's fastest level; nothing when zlib fails. On the list of
// 10,000 listings (4 MB) level 1 takes about a quarter of the default
// level's time for an answer under a third larger (bench/service/): the
// service's time is better spent on the next request than on the last 30 %.
std::optional<std::string> gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

bool is_loopback_host(const std::string& host) {
  if (lower(host) == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
  }
  return false;
}

std::optional<std::string> exposure_problem(const std::string& host, bool has_token, bool has_tls) {
  if (is_loopback_host(host)) return std::nullopt;
  const std::string where = "listening on " + host + ", beyond this machine, ";
  if (!has_token) return where + "needs an access token (--token-file FILE)";
  if (!has_tls) return where + "needs TLS (--tls-cert FILE and --tls-key FILE)";
  return std::nullopt;
}

namespace {

// Each element is "coding[;q=weight]"; a coding named outranks "*".
bool accepts_coding(const std::string& accept_encoding, std::string_view wanted, std::string_view alias) {
  std::optional<bool> named;
  bool any_named = false;
  std::size_t at = 0;
  while (at <= accept_encoding.size()) {
    std::size_t end = accept_encoding.find(',', at);
    if (end == std::string::npos) end = accept_encoding.size();
    std::string element = lower(accept_encoding.substr(at, end - at));
    at = end + 1;
    const auto semicolon = element.find(';');
    std::string coding = element.substr(0, semicolon);
    coding.erase(0, coding.find_first_not_of(" \t"));
    coding.erase(coding.find_last_not_of(" \t") + 1);
    bool admitted = true;
    if (semicolon != std::string::npos) {
      std::string parameter = element.substr(semicolon + 1);
      parameter.erase(std::remove_if(parameter.begin(), parameter.end(), [](char c) { return c == ' ' || c == '\t'; }),
                      parameter.end());
      // q=0, q=0.0, q=0.000: refused; any other weight admits.
      if (parameter.rfind("q=", 0) == 0) {
        const std::string weight = parameter.substr(2);
        admitted = weight.empty() || weight.find_first_not_of("0.") != std::string::npos;
      }
    }
    if (coding == wanted || coding == alias) {
      named = named.value_or(false) || admitted;
    } else if (coding == "*") {
      any_named = any_named || admitted;
    }
  }
  return named.value_or(any_named);
}

}  // namespace

bool accepts_gzip(const std::string& accept_encoding) { return accepts_coding(accept_encoding, "gzip", "x-gzip"); }

struct HttpServer::Impl {
  const Api& api;
  ServerOptions options;
  std::unique_ptr<httplib::Server> server;
  std::function<void()> close_listener;
  std::optional<StaticFiles> static_files;
  std::optional<Sha256> token_digest;
  int port = 0;
  std::vector<std::string> hosts;    // lower case, with port
  std::vector<std::string> origins;  // lower case

  Impl(const Api& a, ServerOptions o) : api(a), options(std::move(o)) {
    if (options.token && options.token->empty()) throw std::invalid_argument("the access token is empty");
    if (auto problem = exposure_problem(options.host, options.token.has_value(), options.tls.has_value())) {
      throw std::invalid_argument(*problem);
    }
    if (options.token) token_digest = sha256(*options.token);
    if (options.tls) {
      auto tls_server = std::make_unique<Closable<httplib::SSLServer>>(options.tls->cert_file.c_str(),
                                                                        options.tls->key_file.c_str());
      if (!tls_server->is_valid()) {
        throw std::runtime_error("cannot use the TLS certificate " + options.tls->cert_file + " with the key " +
                                 options.tls->key_file + " (both PEM files, the key unencrypted, and a pair)");
      }
      close_listener = [s = tls_server.get()] { s->close_listener(); };
      server = std::move(tls_server);
    } else {
      auto plain_server = std::make_unique<Closable<httplib::Server>>();
      close_listener = [s = plain_server.get()] { s->close_listener(); };
      server = std::move(plain_server);
    }
  }

  std::string scheme() const { return options.tls ? "https" : "http"; }

  std::string host_literal() const {
    return options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  }

  void admit(int bound_port) {
    port = bound_port;
    const std::string suffix = ":" + std::to_string(port);
    hosts = {lower(host_literal()) + suffix, "localhost" + suffix};
    if (port == 80) {
      hosts.push_back(lower(host_literal()));
      hosts.push_back("localhost");
    }
    origins = {kAppOrigin, scheme() + "://" + lower(host_literal()) + suffix, scheme() + "://localhost" + suffix};
    for (const auto& extra : options.extra_origins) origins.push_back(lower(extra));
  }

  // DNS rebinding: a page on another site that resolves its own name to
  // 127.0.0.1 reaches this port with its own name in Host.
  bool host_allowed(const httplib::Request& req) const {
    if (!req.has_header("Host")) return false;
    return std::find(hosts.begin(), hosts.end(), lower(req.get_header_value("Host"))) != hosts.end();
  }

  bool origin_allowed(const httplib::Request& req, const std::string& origin) const {
    // A page this service served itself, under whatever name the Host check
    // let through (with a token, any name the team's machines use).
    if (lower(origin) == scheme() + "://" + lower(req.get_header_value("Host"))) return true;
    return std::find(origins.begin(), origins.end(), lower(origin)) != origins.end();
  }

  // Without a token the service trusts whoever reaches it, which only holds
  // on loopback. The header alone counts: a token in the query would end up
  // in logs and histories.
  bool authorized(const httplib::Request& req) const {
    if (!token_digest) return true;
    if (req.get_header_value_count("Authorization") != 1) return false;
    const std::string header = req.get_header_value("Authorization");
    const auto given = bearer_credentials(header);
    if (!given) return false;
    // Digests of equal length, compared in constant time: neither the
    // token's length nor its first wrong character shows in the timing.
    const Sha256 digest = sha256(*given);
    return CRYPTO_memcmp(digest.data(), token_digest->data(), digest.size()) == 0;
  }

  // httplib compresses the front end's files itself, choosing br or gzip
  // from a plain search of Accept-Encoding: "br;q=0" would still get br. So
  // the header it reads is reduced to the codings the request truly admits.
  static void settle_accept_encoding(const httplib::Request& req) {
    if (!req.has_header("Accept-Encoding")) return;
    const std::string given = req.get_header_value("Accept-Encoding");
    std::string admitted;
    if (accepts_coding(given, "br", "br")) admitted = "br";
    if (accepts_gzip(given)) admitted += admitted.empty() ? "gzip" : ", gzip";
    auto& headers = const_cast<httplib::Request&>(req).headers;
    headers.erase("Accept-Encoding");
    headers.emplace("Accept-Encoding", admitted);
  }

  httplib::Server::HandlerResponse before_routing(const httplib::Request& req, httplib::Response& res) {
    using Outcome = httplib::Server::HandlerResponse;
    settle_accept_encoding(req);
    // With a token, DNS rebinding gains a foreign page nothing: it cannot
    // know the token. The team's machines may use any name for the service.
    if (!req.has_header("Host") || (!token_digest && !host_allowed(req))) {
      reply(res, 403, "Unknown host");
      return Outcome::Handled;
    }
    const bool has_origin = req.has_header("Origin");
    if (has_origin && !origin_allowed(req, req.get_header_value("Origin"))) {
      reply(res, 403, "Origin not allowed");
      return Outcome::Handled;
    }
    if (req.method == "OPTIONS") {
      res.status = 204;
      res.set_header("Allow", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      if (has_origin) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
        res.set_header("Access-Control-Max-Age", "600");
      }
      return Outcome::Handled;
    }
    const auto below = api_path(raw_path(req));
    if (below && !authorized(req)) {
      reply(res, 401, req.has_header("Authorization") ? "The access token is not valid" : "This service needs an access token");
      res.set_header("WWW-Authenticate", "Bearer");
      return Outcome::Handled;
    }
    if (below) {
      // httplib 0.11 answers 400 to a POST or PATCH that has neither
      // Content-Length nor Transfer-Encoding (as `curl -X POST` sends it),
      // although HTTP/1.1 says such a request simply has no body; and it
      // reads no body at all of a DELETE without Content-Length, not even a
      // chunked one, whose chunks it would then take for the next request.
      // A Content-Length of 0 settles both: beside "chunked" it is ignored
      // and the chunks are read. Drop this once httplib reads such requests
      // itself.
      if (!req.has_header("Content-Length")) {
        const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
      }
      // A change must say it is JSON: a cross-site form or a "simple" fetch
      // cannot, and so cannot reach an operation without a preflight.
      const bool changes = req.method != "GET" && req.method != "HEAD";
      if (changes && Api::takes_image_body(req.method, *below)) {
        // An image type is not one a form can send either.
        const std::string type = media_type(req.get_header_value("Content-Type"));
        if (std::find(std::begin(kPhotoTypes), std::end(kPhotoTypes), type) == std::end(kPhotoTypes)) {
          reply(res, 400, "A photo must be sent as image/jpeg, image/png, image/webp or image/heic");
          return Outcome::Handled;
        }
      } else if (changes && !is_json_content_type(req.get_header_value("Content-Type"))) {
        reply(res, 415, "Content-Type must be application/json");
        return Outcome::Handled;
      }
      return Outcome::Unhandled;  // read the body, then the catch-all handler
    }
    if (req.method != "GET" && req.method != "HEAD") {
      reply(res, static_files ? 405 : 404, static_files ? "Method not allowed" : "Not found");
      if (static_files) res.set_header("Allow", "GET, HEAD");
      return Outcome::Handled;
    }
    if (!static_files) {
      reply(res, 404, "Not found");
      return Outcome::Handled;
    }
    StaticAnswer answer = static_files->answer(req.path);
    res.status = answer.status;
    res.set_header("Cache-Control", answer.cache_control);
    res.set_content(std::move(answer.body), answer.content_type);
    return Outcome::Handled;
  }

  void handle_api(const httplib::Request& req, httplib::Response& res, std::string body) {
    const std::string path = raw_path(req);
    ApiRequest request;
    request.method = req.method;
    request.path = api_path(path).value_or(path);
    for (const auto& [key, value] : req.params) request.query.emplace_back(key, value);
    request.body = std::move(body);
    request.content_type = req.get_header_value("Content-Type");
    request.if_none_match = req.get_header_value("If-None-Match");
    ApiResponse response = api.handle(request);
    res.status = response.status;
    if (!response.allow.empty()) res.set_header("Allow", response.allow);
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
    if (response.status == 304) return;
    if (!response.content_type.empty()) {
      res.set_content(std::move(response.text), response.content_type);
    } else {
      res.set_content(response.serialised(), kJson);
    }
  }

  // httplib itself compresses text/* answers (the front end's files); JSON
  // it leaves alone, so the service compresses that here. This runs after
  // httplib has framed the body, so the length is framed again.
  static void compress(const httplib::Request& req, httplib::Response& res) {
    if (res.body.size() < kCompressFromBytes || res.has_header("Content-Encoding") ||
        !is_json_content_type(res.get_header_value("Content-Type")) ||
        !accepts_gzip(req.get_header_value("Accept-Encoding"))) {
      return;
    }
    auto packed = gzip(res.body);
    if (!packed) return;
    res.body = std::move(*packed);
    res.set_header("Content-Encoding", "gzip");
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(res.body.size()));
  }

  void after_routing(const httplib::Request& req, httplib::Response& res) const {
    res.set_header("X-Content-Type-Options", "nosniff");
    std::string vary = "Accept-Encoding";
    if (req.has_header("Origin") && origin_allowed(req, req.get_header_value("Origin"))) {
      res.set_header("Access-Control-Allow-Origin", req.get_header_value("Origin"));
      vary = "Origin, " + vary;
    }
    res.set_header("Vary", vary);
    compress(req, res);
  }

  void install() {
    httplib::Server& server = *this->server;
    server.new_task_queue = [threads = options.threads] {
      return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    server.set_payload_max_length(kMaxAnyBodyBytes);
    server.set_read_timeout(options.read_timeout_seconds);
    server.set_keep_alive_max_count(10'000);
    server.set_tcp_nodelay(true);
    server.set_pre_routing_handler([this](const auto& req, auto& res) { return before_routing(req, res); });
    server.set_post_routing_handler([this](const auto& req, auto& res) { after_routing(req, res); });
    // Failures that httplib answers itself (413, a malformed request line, ...)
    // get the same {"message": ...} body as every other error.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                     httplib::Response& res) {
      if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
      const std::string message = res.status == 413 ? too_large_message(body_limit(req)) : default_message(res.status);
      res.set_content(error_response(res.status, message).serialised(), kJson);
      return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
      std::string what = "unknown failure";
      try {
        if (ep) std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
      }
      log_line("error: " + req.method + " " + req.path + ": " + what);
      reply(res, 500, "Internal error");
    });
    server.Get(kEveryPath, [this](const httplib::Request& req, httplib::Response& res) { handle_api(req, res, {}); });
    const auto with_body = [this](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
      std::string body;
      const std::size_t limit = body_limit(req);
      switch (read_body(reader, res, limit, body)) {
        case BodyRead::TooLarge:
          reply(res, 413, too_large_message(limit));
          return;
        case BodyRead::Failed:
          reply(res, 400, "The request body could not be read");
          return;
        case BodyRead::Complete:
          handle_api(req, res, std::move(body));
      }
    };
    server.Post(kEveryPath, with_body);
    server.Put(kEveryPath, with_body);
    server.Patch(kEveryPath, with_body);
    server.Delete(kEveryPath, with_body);
  }
};

HttpServer::HttpServer(const Api& api, ServerOptions options) : impl_(std::make_unique<Impl>(api, std::move(options))) {
  if (impl_->options.dist_dir) impl_->static_files.emplace(*impl_->options.dist_dir);
  impl_->install();
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind() {
  int port = impl_->options.port;
  if (port == 0) {
    port = impl_->server->bind_to_any_port(impl_->options.host);
    if (port <= 0) throw std::runtime_error("cannot listen on " + impl_->options.host);
  } else if (!impl_->server->bind_to_port(impl_->options.host, port)) {
    throw std::runtime_error("cannot listen on " + impl_->host_literal() + ":" + std::to_string(port));
  }
  impl_->admit(port);
  return port;
}

bool HttpServer::run() { return impl_->server->listen_after_bind(); }

void HttpServer::stop() { impl_->close_listener(); }

std::string HttpServer::origin() const {
  return impl_->scheme() + "://" + impl_->host_literal() + ":" + std::to_string(impl_->port);
}

}  // namespace pw
