// Texts and ranges of the "Flight" form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/records.hpp"

namespace pelmora {

inline constexpr std::int32_t max_load = 100000;
inline constexpr std::int32_t max_planned_minutes = 1440;

inline constexpr std::string_view no_fleet_aircraft_text = "Not from the fleet (any aircraft)";

// "{registration}  {type}", then "  (yours)" for the pilot's own aircraft.
std::string fleet_display_text(const FleetAircraft& aircraft);

// What the "Fleet aircraft" box shows: a flight picked from today's list flies its
// fleet aircraft (fleet id above 0) whatever the box held, else the box's pick.
std::string fleet_combo_text(const FleetAircraft* chosen, const Assignment* picked);

// Clamped into 0..=max, for values that come from a file or the site.
std::int32_t clamp_to_range(std::int64_t value, std::int32_t max);

}  // namespace pelmora
