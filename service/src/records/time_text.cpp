#include "records/time_text.h"

#include <chrono>
#include <cstdio>

namespace pw {

namespace {

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's
// algorithm): exact for every day, with no dependence on the local time zone.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Clock system_clock() {
  return [] {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  };
}

Millis day_start(Millis at) { return floor_div(at, kMillisPerDay) * kMillisPerDay; }

Millis millis_from_civil(int year, unsigned month, unsigned day) {
  return days_from_civil(year, month, day) * kMillisPerDay;
}

std::string iso_timestamp(Millis at) {
  const std::int64_t days = floor_div(at, kMillisPerDay);
  const std::int64_t in_day = at - days * kMillisPerDay;
  const Civil c = civil_from_days(days);
  if (c.year < 0 || c.year > 9999) {
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", static_cast<long long>(c.year),
                  c.month, c.day, static_cast<long long>(in_day / 3'600'000),
                  static_cast<long long>(in_day / 60'000 % 60), static_cast<long long>(in_day / 1000 % 60),
                  static_cast<long long>(in_day % 1000));
    return text;
  }
  // Written by hand rather than with snprintf: a list of listings formats
  // two of these per record, and this is on the hot path of every list.
  std::string text = "0000-00-00T00:00:00.000Z";
  const auto put = [&](std::size_t end, std::int64_t value, int digits) {
    for (int i = 0; i < digits; ++i) {
      text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(3, c.year, 4);
  put(6, c.month, 2);
  put(9, c.day, 2);
  put(12, in_day / 3'600'000, 2);
  put(15, in_day / 60'000 % 60, 2);
  put(18, in_day / 1000 % 60, 2);
  put(22, in_day % 1000, 3);
  return text;
}

std::optional<Millis> parse_iso_timestamp(std::string_view text) {
  const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  if (!year || !month || !day || text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1) return std::nullopt;
  const Millis midnight = millis_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // A 31st of a shorter month lands in the next one: refused.
  if (civil_from_days(floor_div(midnight, kMillisPerDay)).month != static_cast<unsigned>(*month)) return std::nullopt;
  if (text.size() == 10) return midnight;
  const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  if (text.size() < 20 || text[10] != 'T' || text[13] != ':' || text[16] != ':' || !hour || !minute || !second ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  int millis = 0;
  std::size_t at = 19;
  if (text[at] == '.') {
    const auto fraction = digits(20, 3);
    if (!fraction) return std::nullopt;
    millis = *fraction;
    at = 23;
  }
  if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
  return midnight + ((*hour * 60 + *minute) * 60 + *second) * 1000LL + millis;
}

std::string iso_day(Millis at) {
  const Civil c = civil_from_days(floor_div(at, kMillisPerDay));
  char text[24];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(c.year), c.month, c.day);
  return text;
}

std::string display_day(Millis at) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Civil c = civil_from_days(floor_div(at, kMillisPerDay));
  char text[32];
  std::snprintf(text, sizeof text, "%s %u, %lld", kMonths[(c.month - 1) % 12], c.day, static_cast<long long>(c.year));
  return text;
}

std::string compact_day(Millis at) {
  const Civil c = civil_from_days(floor_div(at, kMillisPerDay));
  char text[24];
  std::snprintf(text, sizeof text, "%04lld%02u%02u", static_cast<long long>(c.year), c.month, c.day);
  return text;
}

}  // namespace pw
