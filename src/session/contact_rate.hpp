// The vertical speed at the moment the wheels touch, read from the samples in the
// air just before: a pilot who flares is scored on the sink at contact, not on the
// sink of a second earlier, and not on the reading after the gear stopped the
// aircraft.
#pragma once

#include <optional>

#include "session/sample_window.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

// The trend of the last airborne samples of `recent` (which ends with the contact
// sample), carried on to the estimated moment of contact: halfway between the
// last sample in the air and `contact`, never more than a quarter second on. The
// change it adds is never larger than the samples it was fitted on showed, and the
// rate is never a climb. None when `recent` holds no airborne sample.
std::optional<double> rate_at_contact(const SampleWindow& recent, const FlightSample& contact);

}  // namespace pelmora
