// The flown line of the result card.
#include "ui/app/flown_summary.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numbers.hpp"

namespace pelmora {

namespace {

constexpr std::int64_t seconds_per_minute = 60;
constexpr std::int64_t minutes_per_hour = 60;

void add(std::string& line, const std::string& part) {
  if (!line.empty()) line += "  ·  ";
  line += part;
}

}  // namespace

std::string flown_summary_text(const FlightProgress& p) {
  std::string line;
  if (p.landing && std::isfinite(p.landing->g)) {
    const std::int64_t fpm = std::abs(static_cast<std::int64_t>(p.landing->fpm));
    add(line, "Landing " + std::to_string(fpm) + " fpm · " + fixed_decimals(p.landing->g, 2) + " G");
  }
  if (p.block_off && std::isfinite(p.sample.t - *p.block_off)) {
    const auto minutes =
        static_cast<std::int64_t>(std::max(0.0, p.sample.t - *p.block_off)) / seconds_per_minute;
    const std::int64_t m = minutes % minutes_per_hour;
    add(line,
        "Block " + std::to_string(minutes / minutes_per_hour) + (m < 10 ? ":0" : ":") + std::to_string(m));
  }
  if (p.fuel_at_block_off && std::isfinite(*p.fuel_at_block_off - p.sample.fuel_kg)) {
    // fuel taken on in flight is no fuel used
    add(line, "Fuel " + format_thousands(std::max(0.0, *p.fuel_at_block_off - p.sample.fuel_kg)) + " kg");
  }
  return line;
}

}  // namespace pelmora
