// The ceiling for the service's figures: cpp-httplib on the same machine and
// the same thread pool size, answering GET /?bytes=N with a fixed JSON body
// of N bytes made once, without any work per request. The service's rates
// are quoted as fractions of this server's rate for the same body size.
//
//   ceiling     (listens on a free loopback port and prints it)
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s\n", argv[0]);
    return 2;
  }
  std::mutex mutex;
  std::map<std::size_t, std::string> bodies;
  const auto body_of = [&](std::size_t size) -> const std::string& {
    std::lock_guard lock(mutex);
    auto [it, added] = bodies.try_emplace(size);
    if (added) {
      // A JSON text of the asked size: ["xxx..."] (at least 4 bytes).
      it->second = "[\"" + std::string(size > 4 ? size - 4 : 0, 'x') + "\"]";
    }
    return it->second;
  };
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_keep_alive_max_count(10'000);
  server.set_tcp_nodelay(true);
  server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    const std::size_t size = req.has_param("bytes") ? std::strtoul(req.get_param_value("bytes").c_str(), nullptr, 10) : 64;
    res.set_content(body_of(size), "application/json; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "ceiling: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("listening on http://127.0.0.1:%d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
