#pragma once

namespace parcelwise {

// Test builds only: reads --automation, --fail-description and
// --ready-probe=print|exit into the launch options. Other arguments are
// ignored, like every argument of a release build.
void read_test_arguments(int argc, char** argv);

}  // namespace parcelwise
