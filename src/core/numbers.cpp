// Rounding and clamping conversions.
#include "core/numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pelmora {

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  return std::nearbyint(x);  // the default floating-point rounding mode is to-nearest-even
}

double round_half_away(double x) {
  if (!std::isfinite(x)) return x;
  return std::round(x);
}

double round_decimals(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double scaled = x * scale;
  if (!std::isfinite(scaled)) return x;
  return round_half_even(scaled) / scale;
}

namespace {
template <typename Int>
Int clamp_to(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // The largest double below 2^63 (or 2^31) is exact for 32 bits; for 64 bits the
  // max converts up to 2^63, so anything at or above it clamps.
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (x <= lo) return std::numeric_limits<Int>::min();
  if (x >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(std::trunc(x));
}
}  // namespace

std::int32_t to_i32_clamped(double x) {
  return clamp_to<std::int32_t>(x);
}
std::int64_t to_i64_clamped(double x) {
  return clamp_to<std::int64_t>(x);
}

std::string format_thousands(double x) {
  const double rounded = round_half_away(x);
  if (std::isnan(rounded)) return "0";
  // Past 21 digits (where JavaScript too stops writing numbers out) a figure is no
  // longer read digit by digit: a site's 1e300 would fill three lines.
  constexpr double largest_written_out = 1e21;
  if (std::fabs(rounded) >= largest_written_out) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::general, 3);
    return std::string(buf, res.ptr);
  }
  const bool negative = rounded < 0;
  std::string digits;
  if (std::fabs(rounded) < 1e18) {
    digits = std::to_string(static_cast<long long>(std::fabs(rounded)));
  } else {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(rounded), std::chars_format::fixed, 0);
    digits.assign(buf, res.ptr);
  }
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  if (negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

std::string shortest_decimal(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

std::string fixed_decimals(double x, int decimals) {
  if (!std::isfinite(x)) return shortest_decimal(x);
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

}  // namespace pelmora
