// Block times as filed, and their text.
#include "session/block_time.hpp"

#include <cmath>

#include "core/numbers.hpp"

namespace pelmora {

namespace {
constexpr std::int64_t seconds_per_minute = 60;
constexpr std::int64_t minutes_per_hour = 60;
}  // namespace

std::optional<std::int64_t> filed_block_seconds(std::optional<double> block_off,
                                                std::optional<double> block_on) {
  if (!block_off || !block_on || !std::isfinite(*block_off) || !std::isfinite(*block_on)) return std::nullopt;
  const std::int64_t seconds = to_i64_clamped(std::floor(*block_on)) - to_i64_clamped(std::floor(*block_off));
  if (seconds < 0) return std::nullopt;
  return seconds;
}

std::string block_time_text(std::int64_t seconds) {
  const std::int64_t minutes = seconds / seconds_per_minute;
  const std::int64_t m = minutes % minutes_per_hour;
  return std::to_string(minutes / minutes_per_hour) + (m < 10 ? ":0" : ":") + std::to_string(m);
}

}  // namespace pelmora
