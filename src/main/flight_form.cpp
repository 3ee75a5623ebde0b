// Texts and ranges of the "Flight" form.
#include "main/flight_form.hpp"

#include <algorithm>

#include "core/printable.hpp"

namespace pelmora {

std::string fleet_display_text(const FleetAircraft& aircraft) {
  std::string text = aircraft.registration + "  " + aircraft.type;
  if (aircraft.own) text += "  (yours)";
  return printable(text);
}

std::int32_t clamp_to_range(std::int64_t value, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, max));
}

}  // namespace pelmora
