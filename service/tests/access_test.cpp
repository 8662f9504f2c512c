// Beyond loopback the service needs an access token and TLS: which requests
// pass with which Authorization, over a real TLS connection on 127.0.0.1;
// the refusals at start-up; the token file's checks; and a log without the
// token in it.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "support.h"

extern char** environ;

namespace pw::test {
namespace {

constexpr const char* kToken = "6f1c0b9e2d7a4c35b8e1f09a7d2c6e4b";

// A throwaway self-signed certificate for 127.0.0.1, made by the openssl
// command for each test that needs one.
struct Certificate {
  TempDir dir;
  std::string cert = dir.path() + "/cert.pem";
  std::string key = dir.path() + "/key.pem";
  Certificate() {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key + "' -out '" + cert + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
  }
};

// A service on 127.0.0.1 that asks for the token as it would beyond loopback.
class SecureService {
 public:
  SecureService(const Certificate& certificate, std::optional<std::string> dist_dir = std::nullopt)
      : api_(store_, [] { return kDefaultNow; }) {
    ServerOptions options;
    options.port = 0;
    options.threads = 2;
    options.token = kToken;
    options.tls = ServerOptions::Tls{certificate.cert, certificate.key};
    options.dist_dir = std::move(dist_dir);
    server_ = std::make_unique<HttpServer>(api_, options);
    port_ = server_->bind();
    runner_ = std::thread([this] { server_->run(); });
  }
  ~SecureService() {
    server_->stop();
    runner_.join();
  }
  int port() const { return port_; }

 private:
  SqliteStore store_{":memory:"};
  Api api_;
  std::unique_ptr<HttpServer> server_;
  std::thread runner_;
  int port_ = 0;
};

// A client that checks the certificate against the throwaway one, so the
// exchange is real TLS with a verified peer.
void trust(httplib::SSLClient& client, const Certificate& certificate) {
  client.set_ca_cert_path(certificate.cert.c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(30, 0);
}

TEST(Access, BeyondLoopbackOnlyTheBearerTokenInTheHeaderPasses) {
  const Certificate certificate;
  TempDir dist;
  dist.write("index.html", "<!doctype html><title>Parcelwise</title>");
  SecureService service(certificate, dist.path());
  httplib::SSLClient client("127.0.0.1", service.port());
  trust(client, certificate);
  const std::string token = kToken;

  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> authorization;
    int status;
  };
  const Case cases[] = {
      {"no header", "/api/stats", std::nullopt, 401},
      {"no header, shell prefix", "/pwise/stats", std::nullopt, 401},
      {"wrong token", "/api/stats", "Bearer " + std::string(32, 'a'), 401},
      {"the token's first half", "/api/stats", "Bearer " + token.substr(0, 16), 401},
      {"the token and more", "/api/stats", "Bearer " + token + "0", 401},
      {"another scheme", "/api/stats", "Basic " + token, 401},
      {"the bare token", "/api/stats", token, 401},
      {"empty credentials", "/api/stats", "Bearer ", 401},
      {"token in the query", "/api/stats?access_token=" + token, std::nullopt, 401},
      {"token in the query, shell prefix", "/pwise/stats?token=" + token, std::nullopt, 401},
      {"right token", "/api/stats", "Bearer " + token, 200},
      {"right token, shell prefix", "/pwise/listings", "Bearer " + token, 200},
      {"scheme in any case", "/api/stats", "bearer " + token, 200},
      {"front end needs none", "/", std::nullopt, 200},
      {"nor its routes", "/listings", std::nullopt, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers = {{"Content-Type", "application/json"}};
    if (c.authorization) headers.emplace("Authorization", *c.authorization);
    const auto result = client.Get(c.path.c_str(), headers);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status) << result->body;
    if (c.status == 401) {
      EXPECT_EQ(result->get_header_value("WWW-Authenticate"), "Bearer");
      const Json body = Json::parse(result->body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << result->body;
      EXPECT_FALSE(body.value("message", "").empty());
    }
  }

  // A refused change changes nothing.
  const httplib::Headers wrong = {{"Authorization", "Bearer " + std::string(32, 'b')}};
  const auto refused = client.Post("/api/listings", wrong,
                                   R"({"pwid":"PWID1","marketplace":"EBAY","title":"Lamp","price":5,"condition":"NEW"})",
                                   "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  const httplib::Headers right = {{"Authorization", "Bearer " + token}};
  const auto listings = client.Get("/api/listings", right);
  ASSERT_TRUE(listings);
  EXPECT_EQ(listings->body, "[]");

  // With the token, the name the team's machines use for the service is
  // theirs to choose; the page the service served under it is same-origin.
  httplib::Headers named = right;
  named.emplace("Host", "listings.example:" + std::to_string(service.port()));
  named.emplace("Origin", "https://listings.example:" + std::to_string(service.port()));
  const auto by_name = client.Post("/api/listings", named,
                                   R"({"pwid":"PWID1","marketplace":"EBAY","title":"Lamp","price":5,"condition":"NEW"})",
                                   "application/json");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->status, 201) << by_name->body;
}

TEST(Access, ThePreflightAdmitsTheAuthorizationHeaderWithoutAToken) {
  const Certificate certificate;
  SecureService service(certificate);
  httplib::SSLClient client("127.0.0.1", service.port());
  trust(client, certificate);
  const auto result = client.Options("/pwise/listings", {{"Origin", kAppOrigin},
                                                         {"Access-Control-Request-Method", "GET"},
                                                         {"Access-Control-Request-Headers", "authorization"}});
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 204);
  EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), kAppOrigin);
  EXPECT_NE(result->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);

  // And an answer refused for want of a token still carries the CORS
  // headers, so the page can read why.
  const auto refused = client.Get("/pwise/stats", {{"Origin", kAppOrigin}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), kAppOrigin);
}

TEST(Access, OnLoopbackWithoutATokenEverythingIsServedAsBefore) {
  Service service;
  EXPECT_EQ(service.get("/api/stats").status, 200);
  EXPECT_EQ(service.get("/pwise/listings").status, 200);
  EXPECT_EQ(service.request("GET", "/api/stats", "", {{"Authorization", "Bearer whatever-the-page-sends"}}).status, 200);
}

TEST(Access, ARefusedBodyDoesNotDerailTheConnection) {
  // Token without TLS is allowed on loopback: a plain connection shows the
  // bytes. The refused request's body must not be read as the next request.
  SqliteStore store(":memory:");
  Api api(store, [] { return kDefaultNow; });
  ServerOptions options;
  options.port = 0;
  options.threads = 2;
  options.token = kToken;
  HttpServer server(api, options);
  const int port = server.bind();
  std::thread runner([&] { server.run(); });
  {
    RawConnection connection(port);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string body = R"({"pwid":"PWID1","marketplace":"EBAY","title":"Lamp","price":5,"condition":"NEW"})";
    const Reply refused = connection.exchange("POST /api/listings HTTP/1.1\r\n" + host +
                                              "Content-Type: application/json\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(refused.status, 401);
    const Reply next = connection.exchange("GET /api/listings HTTP/1.1\r\n" + host + "Authorization: Bearer " +
                                           kToken + "\r\n\r\n");
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "[]");
  }
  server.stop();
  runner.join();
}

TEST(Access, BeyondLoopbackTheServiceRefusesToStartWithoutTokenAndTls) {
  struct Case {
    std::string host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true}, {"127.8.9.10", true},   {"::1", true},           {"localhost", true},
      {"LocalHost", true}, {"::ffff:127.0.0.1", true}, {"0.0.0.0", false},  {"::", false},
      {"192.168.1.20", false}, {"128.0.0.1", false}, {"listings.example", false}, {"::ffff:10.0.0.1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(is_loopback_host(c.host), c.loopback);
    EXPECT_EQ(exposure_problem(c.host, false, false).has_value(), !c.loopback);
    EXPECT_EQ(exposure_problem(c.host, true, false).has_value(), !c.loopback);
    EXPECT_EQ(exposure_problem(c.host, false, true).has_value(), !c.loopback);
    EXPECT_FALSE(exposure_problem(c.host, true, true).has_value());
  }

  // The server itself holds to the rule, whoever builds it.
  SqliteStore store(":memory:");
  Api api(store, [] { return kDefaultNow; });
  ServerOptions options;
  options.host = "0.0.0.0";
  EXPECT_THROW(HttpServer(api, options), std::invalid_argument);
  options.token = kToken;
  EXPECT_THROW(HttpServer(api, options), std::invalid_argument);

  // And the command line says so before anything is opened.
  const auto refusal = [](std::vector<std::string> args) {
    try {
      parse_command_line(args);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_NE(refusal({"--host", "0.0.0.0"}).find("--token-file"), std::string::npos);
  EXPECT_NE(refusal({"--host", "0.0.0.0", "--token-file", "t"}).find("--tls-cert"), std::string::npos);
  EXPECT_NE(refusal({"--host", "::", "--token-file", "t", "--tls-cert", "c"}).find("--tls-key"), std::string::npos);
  EXPECT_EQ(refusal({"--host", "0.0.0.0", "--token-file", "t", "--tls-cert", "c", "--tls-key", "k"}), "");
  EXPECT_EQ(refusal({"--port", "0"}), "");
}

TEST(Access, TlsFilesThatDoNotMakeAPairAreRefusedAtStart) {
  const Certificate mine;
  const Certificate other;
  SqliteStore store(":memory:");
  Api api(store, [] { return kDefaultNow; });
  struct Case {
    const char* name;
    std::string cert;
    std::string key;
  };
  const Case cases[] = {
      {"no certificate file", mine.dir.path() + "/absent.pem", mine.key},
      {"no key file", mine.cert, mine.dir.path() + "/absent.pem"},
      {"another certificate's key", mine.cert, other.key},
      {"the key as certificate", mine.key, mine.key},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    options.port = 0;
    options.token = kToken;
    options.tls = ServerOptions::Tls{c.cert, c.key};
    try {
      HttpServer server(api, options);
      ADD_FAILURE() << "the service started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.cert), std::string::npos) << e.what();
    }
  }
}

TEST(Access, TheTokenFileMustBePrivateAndHoldOneToken) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    std::string refusal;  // "" when the file is taken
  };
  const Case cases[] = {
      {"private, with a line break", std::string(kToken) + "\n", 0600, ""},
      {"owner read only", kToken, 0400, ""},
      {"readable by the group", kToken, 0640, "chmod 600"},
      {"readable by everyone", kToken, 0644, "chmod 600"},
      {"writable by the group", kToken, 0620, "chmod 600"},
      {"readable by others only", kToken, 0604, "chmod 600"},
      {"empty", "", 0600, "16 to 4096"},
      {"too short", "short-token\n", 0600, "16 to 4096"},
      {"two words", std::string(kToken) + " " + kToken, 0600, "16 to 4096"},
      {"two lines", std::string(kToken) + "\n" + kToken, 0600, "16 to 4096"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/token" + std::to_string(++n);
    dir.write("token" + std::to_string(n), c.content);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    try {
      EXPECT_EQ(read_token_file(path), kToken);
      EXPECT_EQ(c.refusal, "") << "taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      EXPECT_NE(c.refusal, "") << e.what();
      EXPECT_EQ(std::string(e.what()).find(kToken), std::string::npos) << "the refusal shows the token";
    }
  }
  EXPECT_THROW(read_token_file(dir.path() + "/absent"), std::runtime_error);
  EXPECT_THROW(read_token_file(dir.path()), std::runtime_error);
}

// The real program, its log (standard error) and standard output captured in
// one file, asked with the right token, a wrong one and the token in the
// query: the token shows nowhere.
TEST(Access, TheTokenAppearsInNoLogLine) {
  const Certificate certificate;
  TempDir dir;
  const std::string token_file = dir.path() + "/token";
  const std::string log_file = dir.path() + "/log";
  dir.write("token", std::string(kToken) + "\n");
  ASSERT_EQ(::chmod(token_file.c_str(), 0600), 0);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {PW_SERVICE_BINARY, "--port",     "0",         "--db",       ":memory:",
                                   "--seed",          "demo",       "--token-file", token_file, "--tls-cert",
                                   certificate.cert,  "--tls-key",  certificate.key};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PW_SERVICE_BINARY, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  std::string first_line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') first_line += c;
  const auto colon = first_line.rfind(':');
  if (first_line.rfind("listening on https://127.0.0.1:", 0) != 0) {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the service did not start: \"" << first_line << "\"";
  }
  const int port = std::stoi(first_line.substr(colon + 1));

  httplib::SSLClient client("127.0.0.1", port);
  trust(client, certificate);
  const std::string token = kToken;
  const std::string wrong = std::string(kToken).replace(0, 4, "0000");
  EXPECT_EQ(client.Get("/api/listings", {{"Authorization", "Bearer " + token}})->status, 200);
  EXPECT_EQ(client.Get("/api/listings", {{"Authorization", "Bearer " + wrong}})->status, 401);
  EXPECT_EQ(client.Get(("/api/listings?access_token=" + token).c_str())->status, 401);
  // A refused request and an unknown path, with the token, as a log would
  // most likely record them.
  EXPECT_EQ(client.Get("/api/nowhere", {{"Authorization", "Bearer " + token}})->status, 404);
  EXPECT_EQ(client.Post("/api/listings", {{"Authorization", "Bearer " + token}}, "{", "application/json")->status, 400);

  ::kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string rest;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) rest.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(log_file);
  std::stringstream log;
  log << in.rdbuf();
  const std::string everything = first_line + "\n" + rest + log.str();
  EXPECT_NE(everything.find(token_file), std::string::npos) << "the log names the file: " << everything;
  EXPECT_EQ(everything.find(token), std::string::npos) << everything;
  EXPECT_EQ(everything.find(wrong), std::string::npos) << everything;
}

}  // namespace
}  // namespace pw::test
