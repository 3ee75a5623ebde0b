// Texts and ranges of the "Flight" form.
#include "ui/model/flight_form.hpp"

#include <algorithm>

#include "core/printable.hpp"

namespace pelmora {

std::string fleet_display_text(const FleetAircraft& aircraft) {
  std::string text = aircraft.registration + "  " + aircraft.type;
  if (aircraft.own) text += "  (yours)";
  return printable(text);
}

std::string fleet_combo_text(const FleetAircraft* chosen, const Assignment* picked) {
  // A picked flight decides alone: without a fleet id above 0 it shows the fixed text, even when
  // an aircraft is chosen.
  if (picked) {
    if (picked->fleet_id <= 0) return std::string(no_fleet_aircraft_text);
    return printable(picked->registration + "  " + picked->aircraft);
  }
  return chosen ? fleet_display_text(*chosen) : std::string(no_fleet_aircraft_text);
}

// Clamping happens in 64 bits before narrowing, so 5000000000 with a max of 100000 gives 100000
// instead of wrapping. The max must not be negative.
std::int32_t clamp_to_range(std::int64_t value, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, max));
}

}  // namespace pelmora
