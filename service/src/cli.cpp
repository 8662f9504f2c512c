#include "cli.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/secret_file.h"
#include "marketplaces/http_client.h"
#include "http/api.h"
#include "seed/demo_seed.h"
#include "store/open_store.h"

namespace pw {

const char* const kUsage =
    "usage: parcelwise-service [--host ADDRESS] [--port N] [--db PATH|:memory:] [--seed demo|none]\n"
    "                          [--dist DIR] [--allow-origin ORIGIN]... [--threads N] [--demo-listings N]\n"
    "                          [--token-file FILE] [--tls-cert FILE --tls-key FILE]\n"
    "                          [--marketplace-endpoint MARKETPLACE=URL]... [--poll-seconds N]\n"
    "                          [--secrets-key-file FILE]\n"
    "       parcelwise-service --help | --version\n"
    "\n"
    "The Parcelwise listing service: JSON over HTTP under /pwise and /api, on an SQLite store.\n"
    "\n"
    "  --host ADDRESS        address to listen on (default 127.0.0.1)\n"
    "  --port N              port to listen on; 0 picks a free one (default 8787)\n"
    "  --db PATH             the store (default $XDG_DATA_HOME/parcelwise/listings.db);\n"
    "                        :memory: keeps it in memory until the service stops;\n"
    "                        postgresql://... (a libpq URI) puts it on PostgreSQL, where\n"
    "                        several instances may share one database\n"
    "  --seed demo           fill an empty store with the demo data set\n"
    "  --dist DIR            serve the front end from DIR at /\n"
    "  --allow-origin ORIGIN also admit this origin in CORS (e.g. a development server)\n"
    "  --threads N           request threads (default 16)\n"
    "  --demo-listings N     size of the demo data set (default 360; for measurements)\n"
    "  --token-file FILE     require \"Authorization: Bearer TOKEN\" on /api and /pwise, with the\n"
    "                        token in FILE (readable by its owner only; make one with\n"
    "                        umask 077; openssl rand -hex 32 > FILE)\n"
    "  --tls-cert FILE       serve HTTPS with this PEM certificate (chain) ...\n"
    "  --tls-key FILE        ... and its unencrypted PEM key\n"
    "                        Any --host but loopback needs --token-file and TLS.\n"
    "  --marketplace-endpoint EBAY=URL\n"
    "                        send that marketplace's connector to URL instead of its own hosts\n"
    "                        (a local simulator; plain http only on loopback)\n"
    "  --poll-seconds N      how often sales are polled (default: eBay 30; at least 10 against a\n"
    "                        marketplace's own hosts)\n"
    "  --secrets-key-file FILE\n"
    "                        the key that seals marketplace secrets (created when missing;\n"
    "                        default: beside the store); a team's instances share one\n"
    "  --help                show this text\n"
    "  --version             show the version\n";

// The package's version, the project's (CMakeLists.txt): the shell and the
// service ship together.
const char* const kVersion = PW_VERSION;

namespace {

int number_argument(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw std::invalid_argument(option + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
                                ", not \"" + text + "\"");
  }
  return value;
}

// An origin is scheme://host[:port], without a path.
bool looks_like_origin(const std::string& text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return false;
  const std::string rest = text.substr(scheme_end + 3);
  return !rest.empty() && rest.find('/') == std::string::npos;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--help" || option == "-h") {
      cl.help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      throw std::invalid_argument(option.rfind("--", 0) == 0 ? option + " needs a value"
                                                             : "unexpected argument \"" + option + "\"");
    }
    const std::string& value = args[++i];
    if (option == "--host") {
      if (value.empty()) throw std::invalid_argument("--host needs an address");
      cl.server.host = value;
    } else if (option == "--port") {
      cl.server.port = number_argument(option, value, 0, 65535);
    } else if (option == "--db") {
      if (value.empty()) throw std::invalid_argument("--db needs a path");
      cl.db = value;
    } else if (option == "--seed") {
      if (value != "demo" && value != "none") throw std::invalid_argument("--seed takes demo or none");
      cl.seed_demo = value == "demo";
    } else if (option == "--dist") {
      cl.server.dist_dir = value;
    } else if (option == "--allow-origin") {
      if (!looks_like_origin(value)) throw std::invalid_argument("--allow-origin needs scheme://host[:port]");
      cl.server.extra_origins.push_back(value);
    } else if (option == "--threads") {
      cl.server.threads = number_argument(option, value, 1, 256);
    } else if (option == "--token-file" || option == "--tls-cert" || option == "--tls-key") {
      if (value.empty()) throw std::invalid_argument(option + " needs a file");
      if (option == "--token-file") {
        cl.token_file = value;
      } else {
        if (!cl.server.tls) cl.server.tls.emplace();
        (option == "--tls-cert" ? cl.server.tls->cert_file : cl.server.tls->key_file) = value;
      }
    } else if (option == "--marketplace-endpoint") {
      const auto eq = value.find('=');
      const auto marketplace = parse_code<Marketplace>(value.substr(0, eq == std::string::npos ? 0 : eq));
      if (eq == std::string::npos || !marketplace) {
        throw std::invalid_argument("--marketplace-endpoint needs MARKETPLACE=URL, e.g. EBAY=http://127.0.0.1:9000");
      }
      const std::string url = value.substr(eq + 1);
      marketplaces::check_marketplace_endpoint(url);
      cl.sync.endpoints[*marketplace] = url;
    } else if (option == "--poll-seconds") {
      cl.sync.poll_seconds = number_argument(option, value, 1, 86'400);
    } else if (option == "--secrets-key-file") {
      if (value.empty()) throw std::invalid_argument("--secrets-key-file needs a file");
      cl.secrets_key_file = value;
    } else if (option == "--demo-listings") {
      cl.demo_listings = number_argument(option, value, 1, 10'000'000);
    } else {
      throw std::invalid_argument("unknown option \"" + option + "\"");
    }
  }
  // A marketplace's own hosts are asked no more often than every 10 s.
  if (cl.sync.poll_seconds && *cl.sync.poll_seconds < 10 && cl.sync.endpoints.empty()) {
    throw std::invalid_argument("--poll-seconds must be at least 10 against a marketplace's own hosts");
  }
  if (cl.server.tls && (cl.server.tls->cert_file.empty() || cl.server.tls->key_file.empty())) {
    throw std::invalid_argument("--tls-cert and --tls-key go together");
  }
  if (auto problem = exposure_problem(cl.server.host, cl.token_file.has_value(), cl.server.tls.has_value())) {
    throw std::invalid_argument(*problem);
  }
  return cl;
}

std::string read_token_file(const std::string& path) {
  const SecretFile file = read_secret_file(path, /*root_may_own=*/true);
  const std::string what = "the token file " + path;
  switch (file.problem) {
    case SecretFileProblem::None:
      return *file.text;
    case SecretFileProblem::Missing:
    case SecretFileProblem::CannotRead:
      throw std::runtime_error("cannot read " + what + ": " + file.detail);
    case SecretFileProblem::NotRegular:
      throw std::runtime_error(what + " is not a regular file");
    case SecretFileProblem::OtherOwner:
      throw std::runtime_error(what + " belongs to another user");
    case SecretFileProblem::OpenToOthers:
      throw std::runtime_error(what + " has permissions " + file.detail +
                               ": others may read it; make it private with chmod 600 " + path);
    case SecretFileProblem::BadText:
      // The reason only: the text may be close to the real token.
      throw std::runtime_error(what +
                               " must hold one line of 16 to 4096 visible characters, without spaces "
                               "(make one with: openssl rand -hex 32)");
  }
  throw std::logic_error("unknown secret file problem");
}

std::string default_database_path() {
  namespace fs = std::filesystem;
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set; pass --db PATH");
  }
  return (base / "parcelwise" / "listings.db").string();
}

int run(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "parcelwise-service " << kVersion << "\n";
    return 0;
  }
  CommandLine cl;
  try {
    cl = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    std::cerr << "parcelwise-service: " << e.what() << "\n" << kUsage;
    return 2;
  }
  if (cl.help) {
    std::cout << kUsage;
    return 0;
  }

  // Two libvips workers per photo upload (photos/photo_processing.cpp).
  // libvips reads this as the process starts using it; set later, a 48 MP
  // upload's peak memory went from 139 to 170 MB.
  setenv("VIPS_CONCURRENCY", "2", 0);

  // Stop signals are taken by one thread (below) instead of interrupting
  // whichever thread happens to run; the request threads inherit this mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    namespace fs = std::filesystem;
    if (cl.db.empty()) {
      cl.db = default_database_path();
      // The seller's data: a new folder for it is private to its owner.
      if (fs::create_directories(fs::path(cl.db).parent_path())) {
        fs::permissions(fs::path(cl.db).parent_path(), fs::perms::owner_all, fs::perm_options::replace);
      }
    }
    if (cl.server.dist_dir) {
      if (!fs::is_directory(*cl.server.dist_dir)) {
        throw std::runtime_error("--dist " + *cl.server.dist_dir + " is not a folder");
      }
      if (!fs::is_regular_file(fs::path(*cl.server.dist_dir) / "index.html")) {
        log_line("warning: " + *cl.server.dist_dir + " holds no index.html; the front end is not built");
      }
    }

    if (cl.token_file) cl.server.token = read_token_file(*cl.token_file);

    // A postgresql:// URI opens the PostgreSQL store, anything else SQLite.
    const std::unique_ptr<Store> store = open_store(cl.db, cl.server.threads);
    if (cl.db != ":memory:") log_line("store: " + store_description(cl.db));
    if (cl.seed_demo) {
      const int count = cl.demo_listings > 0 ? cl.demo_listings : kDemoListings;
      if (seed_demo(*store, system_clock()(), count))
        log_line("seeded the demo data set (" + std::to_string(count) + " listings)");
    }
    // Marketplace secrets: sealed under a key file, or for a store in
    // memory under a key that goes with the process.
    sync::SecretBox secrets = cl.db == ":memory:" && !cl.secrets_key_file
                                  ? sync::SecretBox::ephemeral()
                                  : sync::SecretBox::from_key_file(
                                        cl.secrets_key_file ? *cl.secrets_key_file
                                                           : sync::default_secrets_key_file(cl.db, default_database_path()));
    sync::SyncService marketplaces(*store, std::move(secrets), sync::SyncService::product_connectors(cl.sync),
                                   system_clock(), cl.sync);
    Api api(*store, system_clock(), &marketplaces);
    HttpServer server(api, cl.server);
    server.bind();
    marketplaces.start();
    struct StopSyncing {
      sync::SyncService& service;
      ~StopSyncing() { service.stop(); }
    } stop_syncing{marketplaces};

    // Photos that nothing has named for a day go, checked every hour. On
    // PostgreSQL each instance sweeps; a sweep is one short transaction.
    std::mutex sweep_mutex;
    std::condition_variable sweep_wake;
    bool stopping = false;
    std::thread sweeper([&] {
      std::unique_lock lock(sweep_mutex);
      while (!stopping) {
        lock.unlock();
        try {
          if (const std::size_t removed = store->sweep_photos(system_clock()()); removed > 0) {
            log_line("removed " + std::to_string(removed) + " photos that no listing names");
          }
        } catch (const std::exception& e) {
          log_line("error: the photo sweep failed: " + std::string(e.what()));
        }
        lock.lock();
        sweep_wake.wait_for(lock, std::chrono::hours(1), [&] { return stopping; });
      }
    });
    struct StopSweeping {
      std::mutex& mutex;
      std::condition_variable& wake;
      bool& stopping;
      std::thread& sweeper;
      ~StopSweeping() {
        {
          std::lock_guard lock(mutex);
          stopping = true;
        }
        wake.notify_all();
        sweeper.join();
      }
    } stop_sweeping{sweep_mutex, sweep_wake, stopping, sweeper};

    std::atomic<bool> signalled = false;
    std::thread stopper([&] {
      int received = 0;
      sigwait(&stop_signals, &received);
      signalled = true;
      server.stop();
    });
    if (cl.token_file) log_line("every /api and /pwise request needs the token in " + *cl.token_file);
    std::cout << "listening on " << server.origin() << std::endl;
    const bool served = server.run();
    // If serving ended on its own, wake the signal thread so it can be joined.
    if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return served ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "parcelwise-service: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace pw
