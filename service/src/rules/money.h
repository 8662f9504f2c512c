// How money and the figures made of it round. Prices are dollars held in a
// double and shown to the cent; the statistics' running totals are whole
// millionths of a dollar (exact where adding binary fractions would drift),
// and their averages and rates are given to two decimals.
#pragma once

#include <cstdint>
#include <string>

namespace pw {

// `price` changed by `percent` (-90 to 1000), rounded to whole cents, half a
// cent up. 409 when the result is too large to hold.
double price_after_percent(double price, double percent);

// An amount worked out from others (a fee from a rate), to whole cents,
// half a cent up: first to a millionth of a cent, so that binary noise
// below it does not decide a half cent.
double whole_cents(double amount);

// "12.50": two decimals, as the history writes amounts.
std::string money_text(double amount);

// Rounded to two decimals, half up (in binary, so 1.005 may go either way).
double two_decimals(double value);

// A running total in millionths of a dollar, in dollars.
double dollars_from_micros(double micros);

// The mean price of `count` listings or sales whose prices add up to
// `total_micros`; 0 when there are none.
double average_price(double total_micros, double count);

// The mean days from first publishing to sale of `sales` sales that took
// `selling_millis` in all; 0 when there are none.
double average_days_to_sell(double selling_millis, double sales);

// Sold listings as a percentage of those ever published; 0 when none were.
double sell_through_rate(std::int64_t sold, std::int64_t published);

}  // namespace pw
