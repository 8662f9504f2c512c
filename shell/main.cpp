#include "run.h"

#include "core/build_settings.h"
#include "platform/test_arguments.h"

int main(int argc, char** argv) {
  if constexpr (parcelwise::build_settings::automation) {
    parcelwise::read_test_arguments(argc, argv);
  }
  parcelwise::run();
}
