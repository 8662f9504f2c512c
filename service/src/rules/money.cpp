#include "rules/money.h"

#include <cmath>
#include <cstdio>

#include "records/errors.h"
#include "records/time_text.h"

namespace pw {

// The new price is taken in cents and first rounded to a millionth of a
// cent, so that binary noise (1.15 * 50 = 57.499999999999993) does not
// decide a half cent. Past 10^13 cents a double holds no cents to round.
double price_after_percent(double price, double percent) {
  const double cents = price * (100.0 + percent);
  if (cents < 1e15) return std::round(std::round(cents * 1e6) / 1e6) / 100.0;
  const double result = price / 100.0 * (100.0 + percent);
  if (!std::isfinite(result)) throw conflict("The new price is too large");
  return result;
}

std::string money_text(double amount) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

double whole_cents(double amount) {
  const double cents = amount * 100;
  if (!(std::fabs(cents) < 1e15)) return amount;
  return std::round(std::round(cents * 1e6) / 1e6) / 100.0;
}

double two_decimals(double value) { return std::round(value * 100) / 100; }

double dollars_from_micros(double micros) { return micros / 1e6; }

double average_price(double total_micros, double count) {
  return count > 0 ? two_decimals(dollars_from_micros(total_micros) / count) : 0;
}

double average_days_to_sell(double selling_millis, double sales) {
  return sales > 0 ? two_decimals(selling_millis / sales / kMillisPerDay) : 0;
}

double sell_through_rate(std::int64_t sold, std::int64_t published) {
  if (published == 0) return 0;
  return two_decimals(static_cast<double>(sold) * 100.0 / static_cast<double>(published));
}

}  // namespace pw
