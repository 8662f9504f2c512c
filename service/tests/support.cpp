#include "support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "pg_cluster.h"
#include "store/open_store.h"
#include "store/postgres/pg.h"
#include "store/postgres/postgres_store.h"

extern char** environ;

namespace pw::test {

namespace {

// A cluster this process started itself (PW_TEST_STORE=postgres without a
// CTest fixture), stopped when the process ends.
struct OwnCluster {
  std::string folder = pg_cluster::start();
  ~OwnCluster() { pg_cluster::stop(folder); }
};

}  // namespace

const std::string& cluster_folder() {
  static const std::string folder = [] {
    if (const char* file = std::getenv("PW_TEST_PG_CLUSTER"); file && *file) {
      std::string line;
      std::ifstream in(file);
      std::getline(in, line);
      if (line.empty()) throw std::runtime_error(std::string("no cluster named in ") + file);
      return line;
    }
    static OwnCluster own;
    return own.folder;
  }();
  return folder;
}

namespace {

// The PostgreSQL databases made for db_path values, by path.
std::mutex databases_mutex;
std::map<std::string, std::string>& databases_by_path() {
  static std::map<std::string, std::string> databases;
  return databases;
}

}  // namespace

bool on_postgres() {
  static const bool postgres = [] {
    const char* cluster = std::getenv("PW_TEST_PG_CLUSTER");
    const char* store = std::getenv("PW_TEST_STORE");
    return (cluster && *cluster) || (store && std::string(store) == "postgres");
  }();
  return postgres;
}

std::string database_for(const std::string& path) {
  if (!on_postgres()) return path;
  std::lock_guard lock(databases_mutex);
  auto& databases = databases_by_path();
  auto found = databases.find(path);
  if (found == databases.end()) found = databases.emplace(path, pg_cluster::create_database(cluster_folder())).first;
  return pg_cluster::uri(cluster_folder(), found->second);
}

TestStore::TestStore(const std::optional<std::string>& db) {
  if (db) {
    db_ = *db;
  } else if (on_postgres()) {
    dropped_database_ = pg_cluster::create_database(cluster_folder());
    db_ = pg_cluster::uri(cluster_folder(), dropped_database_);
  } else {
    db_ = ":memory:";
  }
  store_ = open_store(db_, 4);
}

TestStore::~TestStore() {
  store_.reset();
  if (!dropped_database_.empty()) pg_cluster::drop_database(cluster_folder(), dropped_database_);
}

std::string TestStore::integrity_check() {
  if (auto* sqlite = dynamic_cast<SqliteStore*>(store_.get())) return sqlite->integrity_check();
  return dynamic_cast<PostgresStore&>(*store_).integrity_check();
}

std::int64_t TestStore::scalar(const std::string& sql) {
  if (pg::is_uri(db_)) {
    pg::Connection db(db_);
    return db.query(sql).int64(0, 0);
  }
  if (db_ == ":memory:") throw std::logic_error("scalar() needs a store with a db_path");
  sqlite::Connection db(db_);
  auto q = db.prepare(sql.c_str());
  if (!q.step()) throw std::runtime_error("no row: " + sql);
  return q.int64(0);
}

std::string integrity_check(const std::string& db) {
  if (pg::is_uri(db)) return PostgresStore(db, 1).integrity_check();
  sqlite::Connection check(db);
  auto q = check.prepare("PRAGMA integrity_check");
  return q.step() ? q.text(0) : "no answer";
}

Json Reply::json() const {
  Json parsed = Json::parse(body, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << body;
  return parsed;
}

std::string Reply::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

std::string Reply::message() const {
  const Json j = json();
  return j.is_object() && j.contains("message") && j["message"].is_string() ? j["message"].get<std::string>()
                                                                            : "<no message>";
}

Service::Service(ServiceOptions options)
    : store_(options.db_path ? std::optional<std::string>(database_for(*options.db_path)) : std::nullopt),
      api_(*store_, [this] { return now_.load(); }) {
  ServerOptions server_options;
  server_options.port = 0;
  server_options.threads = 4;
  server_options.dist_dir = options.dist_dir;
  server_options.extra_origins = options.extra_origins;
  if (options.read_timeout_seconds) server_options.read_timeout_seconds = *options.read_timeout_seconds;
  server_ = std::make_unique<HttpServer>(api_, server_options);
  port_ = server_->bind();
  runner_ = std::thread([this] { server_->run(); });
}

Service::~Service() {
  server_->stop();
  runner_.join();
}

Reply Service::request(const std::string& method, const std::string& path, const std::string& body,
                       const Headers& headers) {
  httplib::Client client("127.0.0.1", port_);
  // The largest requests (a 10,000-row import) take several seconds under the
  // sanitizers; the library's 5 s default would fail them, not the service.
  client.set_read_timeout(60, 0);
  httplib::Request req;
  req.method = method;
  req.path = path;
  bool has_content_type = false;
  for (const auto& [name, value] : headers) {
    req.set_header(name, value);
    has_content_type = has_content_type || strcasecmp(name.c_str(), "Content-Type") == 0;
  }
  if (!has_content_type) req.set_header("Content-Type", "application/json");
  req.body = body;
  if (method == "POST" || method == "PATCH" || method == "PUT") {
    req.set_header("Content-Length", std::to_string(body.size()));
  }
  auto result = client.send(req);
  Reply reply;
  if (!result) {
    ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(result.error());
    return reply;
  }
  reply.status = result->status;
  reply.body = result->body;
  for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
  return reply;
}

Json Service::create_listing(const Json& members) {
  // Each listing its own item, unless the test names the pwid.
  char pwid[24];
  std::snprintf(pwid, sizeof pwid, "PWID%09d", ++listings_created_);
  Json body = {{"pwid", pwid},
               {"marketplace", "EBAY"},
               {"title", "Apple AirPods Pro 2nd Gen - Open Box"},
               {"price", 189.99},
               {"condition", "OPEN_BOX"}};
  for (const auto& [key, value] : members.items()) body[key] = value;
  const Reply reply = post("/api/listings", body);
  EXPECT_EQ(reply.status, 201) << reply.body;
  return reply.json();
}

Json Service::create_template(const Json& members) {
  Json body = {{"name", "Electronics - Open Box"},
               {"marketplace", "EBAY"},
               {"titleTemplate", "{{brand}} {{model}} - Open Box"},
               {"descriptionTemplate", "You are bidding on a {{brand}} {{model}}."}};
  for (const auto& [key, value] : members.items()) body[key] = value;
  const Reply reply = post("/api/templates", body);
  EXPECT_EQ(reply.status, 201) << reply.body;
  return reply.json();
}

Json Service::listing_through(const std::vector<std::string>& actions, const Json& members) {
  Json listing = create_listing(members);
  const std::string base = "/api/listings/" + listing["id"].get<std::string>() + "/";
  for (const auto& action : actions) {
    const Reply reply = action == "sold" ? post(base + action, Json{{"soldPrice", 150}}) : post(base + action);
    EXPECT_EQ(reply.status, 200) << action << ": " << reply.body;
    listing = reply.json();
    listing.erase("endedListingIds");
  }
  return listing;
}

void set_inventory_sync(Service& service, bool on) {
  Json settings = service.get("/api/settings").json();
  settings["automation"]["inventorySync"] = on;
  ASSERT_EQ(service.put("/api/settings", settings).status, 200);
}

std::string store_snapshot(Service& service) {
  const Reply listings = service.get("/api/listings");
  std::string snapshot = listings.body;
  for (const auto& listing : listings.json()) {
    snapshot += "\n" + service.get("/api/listings/" + listing["id"].get<std::string>() + "/history").body;
  }
  return snapshot;
}

std::string raw_exchange(int port, const std::string& request) {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(sock, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(sock);
  return answer;
}

RawConnection::RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to the service");
  }
}

RawConnection::~RawConnection() { ::close(socket_); }

Reply RawConnection::exchange(const std::string& request) {
  if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ADD_FAILURE() << "the request could not be sent";
    return {};
  }
  char buffer[4096];
  while (true) {
    const auto head_end = pending_.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const auto length_at = pending_.find("Content-Length: ");
      const std::size_t length = length_at < head_end ? std::stoul(pending_.substr(length_at + 16)) : 0;
      if (pending_.size() >= head_end + 4 + length) {
        std::vector<Reply> replies = parse_replies(pending_.substr(0, head_end + 4 + length));
        pending_.erase(0, head_end + 4 + length);
        return replies.empty() ? Reply{} : replies.front();
      }
    }
    const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ADD_FAILURE() << "the service closed the connection before answering: " << pending_.substr(0, 200);
      return {};
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<Reply> parse_replies(const std::string& raw) {
  std::vector<Reply> replies;
  std::size_t at = 0;
  while (at < raw.size()) {
    const auto head_end = raw.find("\r\n\r\n", at);
    if (head_end == std::string::npos || raw.compare(at, 9, "HTTP/1.1 ") != 0) {
      ADD_FAILURE() << "not an HTTP answer: " << raw.substr(at, 200);
      break;
    }
    Reply reply;
    reply.status = std::stoi(raw.substr(at + 9, 3));
    std::size_t line = raw.find("\r\n", at) + 2;
    while (line < head_end) {
      const auto end = raw.find("\r\n", line);
      const auto colon = raw.find(':', line);
      if (colon != std::string::npos && colon < end) {
        reply.headers.emplace(raw.substr(line, colon - line), raw.substr(colon + 2, end - colon - 2));
      }
      line = end + 2;
    }
    const std::string length = reply.header("Content-Length");
    const std::size_t size = length.empty() ? 0 : std::stoul(length);
    reply.body = raw.substr(head_end + 4, size);
    replies.push_back(std::move(reply));
    at = head_end + 4 + size;
  }
  return replies;
}

ServiceProcess::ServiceProcess(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::vector<std::string> all = {PW_SERVICE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, PW_SERVICE_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " PW_SERVICE_BINARY);
  }
  // Wait for "listening on http://127.0.0.1:PORT"; no sleeping.
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const auto colon = line.rfind(':');
  if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
    throw std::runtime_error("the service did not start: \"" + line + "\"");
  }
  port_ = std::stoi(line.substr(colon + 1));
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) kill(SIGKILL);
}

int ServiceProcess::kill(int signal) {
  if (pid_ <= 0) return -1;  // never kill(0, ...): that is our whole group
  ::kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = 0;
  return status;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pw-service-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (on_postgres()) {
    std::lock_guard lock(databases_mutex);
    auto& databases = databases_by_path();
    for (auto it = databases.begin(); it != databases.end();) {
      if (it->first.rfind(path_ + "/", 0) == 0) {
        try {
          pg_cluster::drop_database(cluster_folder(), it->second);
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
        }
        it = databases.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
  const auto file = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

}  // namespace pw::test
