#pragma once

#include "core/log.h"

namespace parcelwise::platform {

// The core's log lines go to GLib's log under the domain "parcelwise": debug
// lines show with G_MESSAGES_DEBUG=parcelwise, errors always.
const LogSink& developer_log();

}  // namespace parcelwise::platform
