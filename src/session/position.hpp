// Track points as the session records them from samples.
#pragma once

#include "api/position.hpp"
#include "session/phase.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

Position make_position(const FlightSample& sample, Phase phase);

}  // namespace pelmora
