// Rounding and clamping conversions used wherever a number is stored, sent or shown.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). NaN stays NaN.
double round_half_even(double x);

// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3). NaN stays NaN.
double round_half_away(double x);

// x * 10^decimals rounded half to even, divided back.
double round_decimals(double x, int decimals);

// Truncate toward zero and clamp to the target range; NaN gives 0.
std::int32_t to_i32_clamped(double x);
std::int64_t to_i64_clamped(double x);

// Rounded half away from zero, comma between groups of three digits, "-" when
// negative: 1234567.5 -> "1,234,568", -1500 -> "-1,500". NaN gives "0". From 1e21
// on, three significant digits with an exponent: 1e300 -> "1e+300".
std::string format_thousands(double x);

// Shortest decimal text that reads back as the same double: 2 -> "2", 1.5 -> "1.5".
std::string shortest_decimal(double x);

// Fixed number of decimals, for texts like "1.24 G".
std::string fixed_decimals(double x, int decimals);

}  // namespace pelmora
