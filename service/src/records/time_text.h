// Time stamps: the store keeps milliseconds since the Unix epoch (UTC); the
// wire carries ISO 8601 text. Days are UTC calendar days.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

using Millis = std::int64_t;
inline constexpr Millis kMillisPerDay = 86'400'000;

// Where "now" comes from; tests pass a clock they can set.
using Clock = std::function<Millis()>;
Clock system_clock();

// 2026-02-09T14:03:11.512Z
std::string iso_timestamp(Millis at);
// 2026-02-09
std::string iso_day(Millis at);
// "Feb 9, 2026", for messages a user reads.
std::string display_day(Millis at);
// 20260209, as used in listing references.
std::string compact_day(Millis at);

// "2026-02-09T14:03:11.512Z" (the milliseconds optional) or "2026-02-09"
// (its first millisecond); nothing for any other text or an impossible day.
std::optional<Millis> parse_iso_timestamp(std::string_view text);

// The first millisecond of the UTC day holding `at` (also before 1970).
Millis day_start(Millis at);
// Milliseconds at 00:00:00.000 UTC of the given calendar day.
Millis millis_from_civil(int year, unsigned month, unsigned day);

}  // namespace pw
