// Turning the latest X-Plane values into a flight sample.
#pragma once

#include "sim/flight_sample.hpp"
#include "sim/xplane/dataref_values.hpp"

namespace pelmora::xplane {

// Datarefs before the engine elements that must have arrived before samples are
// worth sending; two may still be missing (their fields read 0.0, or 1.0 for g).
// The first engine's element must have arrived as well: every aircraft has one,
// while the others exist only in X-Plane's array for as many engines as it holds.
inline constexpr std::size_t scalars_needed_for_sample = scalar_dataref_count - 2;

// "sim/time/paused" at 0.5 or above; NaN counts as paused, missing as running.
bool is_paused(const DatarefValues& values);

// "sim/time/is_in_replay" at 0.5 or above, read as the pause is: the aircraft
// then shows the recording, not the flight.
bool is_in_replay(const DatarefValues& values);

// Paused or replaying: the simulator holds the flight where it is.
bool is_held(const DatarefValues& values);

// Enough datarefs have arrived for a sample.
bool values_complete(const DatarefValues& values);

// Enough datarefs have arrived and the simulator is flying.
bool sample_due(const DatarefValues& values);

// The sample at wall-clock time `t`: X-Plane's metres and metres per second become
// feet and knots; missing values read 0.0 except g, which reads 1.0 until it arrives.
// An engine runs when any of the aircraft's engines does: the elements up to
// acf_num_engines, or every element received while the count is unknown or 0.
FlightSample build_sample(const DatarefValues& values, double t);

}  // namespace pelmora::xplane
