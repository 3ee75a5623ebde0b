// One reading of the aircraft, as every simulator link delivers it.
#pragma once

#include <optional>

namespace pelmora {

struct FlightSample {
  double t = 0.0;  // wall-clock seconds since the UNIX epoch, with fraction
  double lat = 0.0;
  double lon = 0.0;
  double alt_ft = 0.0;
  double gs_kts = 0.0;
  double ias_kts = 0.0;
  double vs_fpm = 0.0;
  double hdg = 0.0;    // true heading, degrees
  double pitch = 0.0;  // degrees, nose up positive
  double g = 1.0;
  double fuel_kg = 0.0;
  double sim_rate = 1.0;
  bool on_ground = false;
  bool slew = false;
  bool overspeed = false;
  bool stall = false;
  bool crashed = false;
  bool parking_brake = false;
  bool engine_running = false;
  std::optional<double> touchdown_fpm;  // MSFS only, on the ground, negative downwards
  bool operator==(const FlightSample&) const = default;
};

// Wall-clock seconds since the epoch with fraction; 0.0 before 1970.
double wall_clock_seconds();

}  // namespace pelmora
