#include "pg_cluster.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "store/postgres/migrations.h"
#include "store/postgres/pg.h"

namespace pw::test::pg_cluster {

namespace fs = std::filesystem;

namespace {

std::string binary_folder() {
  if (const char* given = std::getenv("PW_PG_BINDIR"); given && *given) return given;
  std::string best;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ignored)) {
    const auto bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb") && bin.string() > best) best = bin.string();
  }
  if (best.empty()) throw std::runtime_error("no PostgreSQL server found under /usr/lib/postgresql (postgresql-15)");
  return best;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a server program to its end, as "nobody" when we are root; its output
// goes to `log`. Throws with the log when it fails.
void run_as_server_user(const std::vector<std::string>& args, const fs::path& log) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) {
        _exit(126);
      }
    }
    if (!freopen(log.c_str(), "a", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
    setenv("LC_ALL", "C", 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + "): " + read_file(log));
  }
}

std::string quoted_identifier(const std::string& name) {
  // Our own names only (letters, digits, underscores); refuse anything else
  // rather than quote it.
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
      throw std::invalid_argument("not a database name of the test cluster: " + name);
    }
  }
  return "\"" + name + "\"";
}

pid_t postmaster_pid(const std::string& folder) {
  std::ifstream in(fs::path(folder) / "data" / "postmaster.pid");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::string uri(const std::string& folder, const std::string& database) {
  return "postgresql:///" + database + "?host=" + folder + "&user=pw";
}

std::string start() {
  const std::string bin = binary_folder();
  std::string pattern = (fs::temp_directory_path() / "pw-pg-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  const std::string folder = pattern;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user \"nobody\" to run the test cluster as");
    if (chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw std::runtime_error("chown failed");
  }
  const fs::path log = fs::path(folder) / "server.log";
  const std::string data = folder + "/data";
  try {
    run_as_server_user({bin + "/initdb", "-D", data, "-U", "pw", "-A", "trust", "-E", "UTF8", "--locale=C",
                        "--no-sync", "--no-instructions"},
                       log);
    // A throwaway cluster: nothing needs to survive a crash of the machine
    // (the service's own guarantee is that it answers only after COMMIT).
    std::ofstream(fs::path(data) / "postgresql.conf", std::ios::app)
        << "\nlisten_addresses = ''\nunix_socket_directories = '" << folder << "'\n"
        << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
        << "max_connections = 300\nshared_buffers = 32MB\n";
    run_as_server_user({bin + "/pg_ctl", "start", "-w", "-t", "60", "-D", data, "-l", log.string()}, log);

    pg::Connection admin(uri(folder, "postgres"));
    admin.execute("CREATE DATABASE " + quoted_identifier(kTemplate));
    {
      pg::Connection db(uri(folder, kTemplate));
      postgres::migrate(db);
    }
  } catch (...) {
    if (postmaster_pid(folder) > 0) {
      stop(folder);
    } else {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
    throw;
  }
  return folder;
}

void stop(const std::string& folder) {
  // Only a folder that start() made.
  if (fs::path(folder).filename().string().rfind("pw-pg-", 0) != 0) {
    throw std::invalid_argument("not a test cluster's folder: " + folder);
  }
  const pid_t pid = postmaster_pid(folder);
  if (pid > 0) {
    // Immediate shutdown: the cluster is thrown away.
    ::kill(pid, SIGQUIT);
    for (int i = 0; i < 600 && ::kill(pid, 0) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

std::string create_database(const std::string& folder, const std::string& from) {
  static std::atomic<int> counter{0};
  const std::string name = "pw_t_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  pg::Connection admin(uri(folder, "postgres"));
  admin.execute("CREATE DATABASE " + quoted_identifier(name) + " TEMPLATE " + quoted_identifier(from));
  return name;
}

void drop_database(const std::string& folder, const std::string& database) {
  pg::Connection admin(uri(folder, "postgres"));
  admin.execute("DROP DATABASE IF EXISTS " + quoted_identifier(database) + " WITH (FORCE)");
}

}  // namespace pw::test::pg_cluster
