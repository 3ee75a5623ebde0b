// The shapes of flight the X-Plane stand-in can fly: where it starts and lands, and
// the speeds, rates and durations of each stage. "demo" is a believable short hop
// from Heathrow to Northolt; "quick" is the shortest flight that still goes through
// every phase of a tracked flight, for tests.
#pragma once

#include <optional>
#include <string_view>

#include "xplane/route_geometry.hpp"

namespace pelmora::tools {

struct ArrivalRunway {
  GeoPoint threshold;
  double course_deg = 0.0;  // true
  double elevation_m = 0.0;
  double aim_beyond_threshold_m = 300.0;
};

struct FlightProfile {
  std::string_view name;

  GeoPoint stand;
  double stand_heading_deg = 0.0;
  double departure_elevation_m = 0.0;
  // Without a runway the flight lands straight ahead on ground as high as the departure.
  std::optional<ArrivalRunway> arrival;
  double initial_fuel_kg = 0.0;
  // Fuel burn relative to a two-engine airliner's.
  double fuel_flow_scale = 1.0;

  // Pushback: tail first, the nose swinging through `pushback_turn_deg`; 0 s for none.
  double pushback_s = 0.0;
  double pushback_kts = 3.5;
  double pushback_turn_deg = 0.0;

  // Taxi out: straight, then a dogleg out and back onto the take-off heading.
  double taxi_kts = 15.0;
  double taxi_straight_s = 0.0;
  double taxi_dogleg_deg = 0.0;  // 0 for none; negative is a left turn first
  double taxi_turn_rate_deg_s = 10.0;

  double takeoff_accel_kts_s = 5.0;
  double rotate_kts = 140.0;
  double rotate_pitch_deg = 8.0;
  double liftoff_pitch_deg = 6.0;

  double climb_kts = 180.0;
  double climb_fpm = 1800.0;
  double cruise_agl_ft = 1000.0;
  double cruise_kts = 200.0;
  // Level flight lasts at least this long before the descent may begin.
  double min_cruise_s = 14.0;
  // Height above the departure at which the turn towards the arrival begins.
  double turn_after_agl_ft = 400.0;
  double turn_radius_m = 1600.0;

  double descent_fpm = -900.0;
  double approach_kts = 140.0;
  // Straight, stabilised part of the approach before the aiming point.
  double final_length_m = 1500.0;
  // The flare eases the sink to this rate at the wheels.
  double touchdown_fpm = -100.0;
  // Extra sink per foot of height during the flare.
  double flare_fpm_per_ft = 15.0;
  double touchdown_g = 1.2;

  double rollout_decel_kts_s = 6.0;
  // Taxi in: a turn off the runway, then straight; 0 s stops on the runway.
  double taxi_in_s = 0.0;
  double taxi_in_turn_deg = 90.0;
  // Parked with the brake set this long before the script counts as ended.
  double parked_end_s = 6.0;
};

// London Heathrow to RAF Northolt, about three and a half minutes.
FlightProfile demo_profile();
// About 80 s from brake release to block on: a light aircraft's hop along the field.
FlightProfile quick_profile();
// "demo" or "quick".
std::optional<FlightProfile> profile_named(std::string_view name);

}  // namespace pelmora::tools
