#pragma once

namespace parcelwise {

// Starts Parcelwise and returns when the user quits. A failure to start or
// run ends the process with status 101 and one line on standard error.
void run();

}  // namespace parcelwise
