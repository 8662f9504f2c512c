#pragma once

namespace parcelwise {

// Answers --help and --version and refuses what it does not know (status
// 2); a test build also takes its test switches into the launch options.
// Returns only when the program is to start.
void read_command_line(int argc, char** argv);

// Starts Parcelwise and returns when the user quits. A failure to start or
// run ends the process with status 101 and one line on standard error.
void run();

}  // namespace parcelwise
