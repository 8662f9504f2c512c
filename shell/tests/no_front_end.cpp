// A core-only tree (sanitizers, fuzzing) builds no front end: the embedded
// table is empty there, and the suites that read it are left out.
#include "core/asset_table.h"

namespace parcelwise {

const EmbeddedFrontEnd& embedded_front_end() {
  static const EmbeddedFrontEnd none{};
  return none;
}

std::span<const std::uint8_t> embedded_window_icon() { return {}; }

}  // namespace parcelwise
