// A whole scripted flight, worked out once in small time steps so that every
// position follows from the heading and ground speed before it: the aircraft never
// jumps, turns at finite rates, and flares to a believable sink rate. Asked for any
// elapsed time, it answers with the aircraft's state in the units a pilot thinks in;
// the stand-in's dataref table turns that into X-Plane's units.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "xplane/flight_profile.hpp"
#include "xplane/hold_points.hpp"

namespace pelmora::tools {

// What the aircraft is doing, for the stand-in's own progress lines.
enum class Stage {
  Parked,
  Pushback,
  TaxiOut,
  TakeoffRoll,
  Climb,
  Cruise,
  Descent,
  Flare,
  Rollout,
  TaxiIn,
  ParkedAtArrival,
};

std::string_view stage_name(Stage stage);

// The aircraft at one instant, in the units the pilot thinks in.
struct AircraftState {
  double t_s = 0.0;  // since the script began
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double alt_ft = 0.0;
  double agl_ft = 0.0;  // above the ground under the aircraft
  double gs_kts = 0.0;  // along the track; the track is reversed during pushback
  double ias_kts = 0.0;
  double vs_fpm = 0.0;
  double heading_deg = 0.0;
  double pitch_deg = 0.0;
  double g = 1.0;
  double fuel_kg = 0.0;
  bool on_ground = true;
  bool parking_brake = true;
  bool engine_running = true;  // any engine
  int engine_count = 1;
  // a twin taxiing in on its second engine
  bool first_engine_shut_down = false;
  Stage stage = Stage::Parked;
  // X-Plane's flight time: since the flight began, stopped in a replay
  double flight_time_s = 0.0;
  // what X-Plane shows is its replay of the flight, not the flight
  bool in_replay = false;
};

// Where the stand-in puts the aircraft instead of flying a profile, as X-Plane
// started again with a flight at a gate, or in the air, shows it.
struct StandingStart {
  GeoPoint where;
  double elevation_ft = 0.0;
  double heading_deg = 0.0;
};
struct FlyingStart {
  GeoPoint where;
  double alt_ft = 0.0;
  double heading_deg = 0.0;
  double gs_kts = 0.0;
};

class FlightScript {
 public:
  // Spacing of the worked-out states.
  static constexpr double step_s = 0.1;

  // `hold_parked_s`: seconds parked with the brake set before the pushback.
  FlightScript(const FlightProfile& profile, double hold_parked_s);

  // Parked for good with the brake set and the engines off.
  static FlightScript parked_at(const FlightProfile& profile, const StandingStart& start);
  // Straight and level for `duration_s`, then on for good where that took it.
  static FlightScript flying_at(const FlightProfile& profile, const FlyingStart& start, double duration_s);

  // Elapsed seconds at which the aircraft has been parked at the arrival long enough
  // for block on; from then on the state stays the same.
  double duration_s() const { return states_.back().t_s; }
  bool ended(double elapsed_s) const { return elapsed_s >= duration_s(); }

  // Between worked-out steps the continuous values are interpolated.
  AircraftState state_at(double elapsed_s) const;

  // Elapsed seconds at which the flight reaches `point`.
  double hold_time_s(HoldPoint point) const;
  // The aircraft while it is held at `point`: as it was there, not moving on; on the
  // ground it stands still.
  AircraftState held_state(HoldPoint point) const;

  const std::vector<AircraftState>& states() const { return states_; }
  const FlightProfile& profile() const { return profile_; }

 private:
  FlightScript(const FlightProfile& profile, std::vector<AircraftState> states);
  std::size_t hold_step(HoldPoint point) const;

  FlightProfile profile_;
  std::vector<AircraftState> states_;
};

}  // namespace pelmora::tools
