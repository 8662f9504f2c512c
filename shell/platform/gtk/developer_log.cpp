#include "developer_log.h"

#include <glib.h>

#include <string>

namespace parcelwise::platform {

const LogSink& developer_log() {
  static const LogSink sink = [](LogLevel level, std::string_view message) {
    const std::string text(message);
    switch (level) {
      case LogLevel::debug:
        g_log("parcelwise", G_LOG_LEVEL_DEBUG, "%s", text.c_str());
        break;
      case LogLevel::info:
        g_log("parcelwise", G_LOG_LEVEL_INFO, "%s", text.c_str());
        break;
      case LogLevel::error:
        g_log("parcelwise", G_LOG_LEVEL_CRITICAL, "%s", text.c_str());
        break;
    }
  };
  return sink;
}

}  // namespace parcelwise::platform
