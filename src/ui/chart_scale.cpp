#include "ui/chart_scale.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numbers.hpp"

namespace pelmora::ui {

namespace {

// The smallest of 1, 2, 5 × 10^k that is at least `raw`.
double round_step(double raw) {
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw * (1.0 - 1e-9)) return m * power;
  }
  return 10.0 * power;
}

}  // namespace

AxisScale round_axis(double low, double high, int max_steps) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0.0, high = 1.0;
  if (low > high) std::swap(low, high);
  if (high - low < 1e-9) {
    // One value: a range around it that still shows where it lies.
    const double pad = std::max(1.0, std::abs(low) * 0.1);
    low -= pad;
    high += pad;
  }
  const int intervals = std::max(1, max_steps);
  double step = round_step((high - low) / intervals);
  AxisScale scale;
  for (;;) {
    scale.low = std::floor(low / step) * step;
    scale.high = std::ceil(high / step) * step;
    if ((scale.high - scale.low) / step <= intervals + 1e-9) break;
    step = round_step(step * 1.01);
  }
  scale.step = step;
  const auto count = static_cast<std::int64_t>(std::llround((scale.high - scale.low) / step));
  for (std::int64_t i = 0; i <= count; ++i) {
    const double v = scale.low + static_cast<double>(i) * step;
    scale.ticks.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);  // no "-0"
  }
  return scale;
}

std::string tick_text(double value, double step) {
  if (step >= 1.0) return format_thousands(value);
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 1, 6);
  return fixed_decimals(value, decimals);
}

std::string elapsed_text(double seconds, bool with_seconds) {
  if (!std::isfinite(seconds)) return "–";
  const bool negative = seconds < 0.0;
  const auto whole = static_cast<std::int64_t>(std::llround(std::abs(seconds)));
  const auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string text = with_seconds && whole < 3600 ? std::to_string(whole / 60) + ":" + two(whole % 60)
                                                  : std::to_string(whole / 3600) + ":" + two(whole / 60 % 60);
  return negative ? "-" + text : text;
}

}  // namespace pelmora::ui
