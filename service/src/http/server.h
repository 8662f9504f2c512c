// The HTTP side of the service: the /api and /pwise operations, the front
// end at "/", and the rules every request passes first (the Host check, the
// allowed origins, the JSON content type of changes, the body size).
#pragma once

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
};

inline constexpr const char* kAppOrigin = "pwise://app";

class HttpServer {
 public:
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

  // "http://127.0.0.1:8787"
  std::string origin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pw
