// The command line of parcelwise-service and the program around the server:
// open the store, seed it, listen, and stop cleanly on SIGINT or SIGTERM.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/server.h"
#include "sync/sync_service.h"

namespace pw {

struct CommandLine {
  ServerOptions server;
  std::string db;  // a path, or ":memory:"
  bool seed_demo = false;
  int demo_listings = 0;  // 0: the standard demo size
  bool help = false;
  // The access token's file; read by run() into server.token.
  std::optional<std::string> token_file;
  // Marketplace connections: endpoint overrides, the poll interval, and the
  // file of the key that seals their secrets (default: beside the store).
  sync::SyncOptions sync;
  std::optional<std::string> secrets_key_file;
};

// The access token in `path`: one line of 16 to 4096 visible characters.
// Refuses (std::runtime_error, with what to do) a file that is not the
// user's own regular file or that others may read or write, as ssh refuses
// such a key.
std::string read_token_file(const std::string& path);

// Throws std::invalid_argument with a message for the user.
CommandLine parse_command_line(const std::vector<std::string>& args);

// $XDG_DATA_HOME/parcelwise/listings.db, else ~/.local/share/parcelwise/listings.db.
std::string default_database_path();

extern const char* const kUsage;

// The whole program; returns the process exit status.
int run(int argc, char** argv);

}  // namespace pw
