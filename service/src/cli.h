// The command line of parcelwise-service and the program around the server:
// open the store, seed it, listen, and stop cleanly on SIGINT or SIGTERM.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/server.h"

namespace pw {

struct CommandLine {
  ServerOptions server;
  std::string db;  // a path, or ":memory:"
  bool seed_demo = false;
  int demo_listings = 0;  // 0: the standard demo size
  bool help = false;
};

// Throws std::invalid_argument with a message for the user.
CommandLine parse_command_line(const std::vector<std::string>& args);

// $XDG_DATA_HOME/parcelwise/listings.db, else ~/.local/share/parcelwise/listings.db.
std::string default_database_path();

extern const char* const kUsage;

// The whole program; returns the process exit status.
int run(int argc, char** argv);

}  // namespace pw
