#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace parcelwise {

enum class LogLevel { debug, info, error };

// Where the shell's developer log goes is up to the platform layer; the core
// only says what happened and how much it matters.
using LogSink = std::function<void(LogLevel, std::string_view)>;

// Text that came from outside (a request path) can hold control characters;
// they are written as \xNN so that one request can never forge a log line.
std::string printable_for_log(std::string_view text);

}  // namespace parcelwise
