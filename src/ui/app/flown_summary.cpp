// The flown line of the result card.
#include "ui/app/flown_summary.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numbers.hpp"
#include "session/block_time.hpp"

namespace pelmora {

namespace {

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
  // block on once parked (or as filed), never the moment the filing went through
  if (const auto seconds =
          filed_block_seconds(p.block_off, p.block_on ? p.block_on : std::optional(p.sample.t)))
    add(line, "Block " + block_time_text(*seconds));
  if (p.fuel_at_block_off && std::isfinite(*p.fuel_at_block_off - p.sample.fuel_kg)) {
    // fuel taken on in flight is no fuel used
    add(line, "Fuel " + format_thousands(std::max(0.0, *p.fuel_at_block_off - p.sample.fuel_kg)) + " kg");
  }
  return line;
}

}  // namespace pelmora
