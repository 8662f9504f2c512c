// The HTTP side of the service: the /api and /pwise operations, the front
// end at "/", and the rules every request passes first (the Host check, the
// allowed origins, the bearer token beyond loopback, the JSON content type of
// changes, the body size), and gzip for the larger answers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/api.h"

namespace pw {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: any free port
  std::optional<std::string> dist_dir;
  // Origins admitted besides the shell's app origin and the service's own.
  std::vector<std::string> extra_origins;
  int threads = 16;
  // How long a request may keep the service waiting for its next bytes.
  int read_timeout_seconds = 5;
  // When set, every /api and /pwise request must carry it as
  // "Authorization: Bearer <token>". Required, with `tls`, on any address
  // other than loopback. Never logged.
  std::optional<std::string> token;
  // PEM files: serve HTTPS instead of HTTP.
  struct Tls {
    std::string cert_file;
    std::string key_file;
  };
  std::optional<Tls> tls;
};

// 127.0.0.0/8, ::1 (also IPv4-mapped) and "localhost". Any other name or
// address, including 0.0.0.0 and ::, reaches beyond this machine.
bool is_loopback_host(const std::string& host);

// Why the service may not listen on `host` as configured (beyond loopback it
// needs a token and TLS), or nothing when it may.
std::optional<std::string> exposure_problem(const std::string& host, bool has_token, bool has_tls);

// Whether an Accept-Encoding value admits gzip ("gzip", "x-gzip" or "*",
// not with q=0).
bool accepts_gzip(const std::string& accept_encoding);

// Answers at least this large are compressed when the request admits gzip.
inline constexpr std::size_t kCompressFromBytes = 1024;

inline constexpr const char* kAppOrigin = "pwise://app";

class HttpServer {
 public:
  // Throws std::invalid_argument when `options.host` is not loopback and a
  // token or TLS is missing, and std::runtime_error when the TLS files
  // cannot be loaded.
  HttpServer(const Api& api, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts listening (connections queue from here on); returns the
  // port. Throws when the address cannot be bound.
  int bind();
  // Serves until stop() is called; returns false if serving failed.
  bool run();
  // Safe from any thread, also before run() has started.
  void stop();

  // "http://127.0.0.1:8787", or "https://..." with TLS
  std::string origin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pw
