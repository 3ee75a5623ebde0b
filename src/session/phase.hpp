// The nine flight phases; their order matters (the departure check covers the first three).
#pragma once

#include <string_view>

namespace pelmora {

enum class Phase { Boarding, Taxi, Takeoff, Climb, Cruise, Descent, Landed, TaxiIn, Arrived };

// The one lowercase name used on the wire and in texts ("taxi in" has a space).
std::string_view phase_name(Phase phase);

}  // namespace pelmora
