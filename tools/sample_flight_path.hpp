// A realistic sample flight as a stream of samples: boarding, pushback, taxi,
// take-off, climb, cruise, descent, a gentle landing, taxi in and parking.
// Used by the demo and the benchmarks; anything that needs a whole flight
// without a simulator can replay it.
#pragma once

#include <vector>

#include "sim/flight_sample.hpp"

namespace pelmora {

struct SampleFlightOptions {
  double start_t = 1'765'000'000.0;  // sample time of the first sample
  double step_s = 0.2;               // 5 samples a second, like the links
  double cruise_s = 600.0;
  double cruise_alt_ft = 35000.0;
  double touchdown_fpm = -150.0;
  double lat = 50.0379;  // departure runway
  double lon = 8.5622;
  double hdg = 132.0;
};

std::vector<FlightSample> make_sample_flight(const SampleFlightOptions& options = {});

}  // namespace pelmora
