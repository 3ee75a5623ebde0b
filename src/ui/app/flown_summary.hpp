// The line of the filed flight's card that tells how it was flown: the landing,
// the block time and the fuel, from the last figures of the flight.
#pragma once

#include <string>

#include "worker/tracker_types.hpp"

namespace pelmora {

// "Landing 184 fpm · 1.23 G  ·  Block 2:17  ·  Fuel 18,750 kg"; what isn't known
// is left out, and nothing known gives an empty text. The block time runs to the
// sample until block on is known.
std::string flown_summary_text(const FlightProgress& progress);

}  // namespace pelmora
