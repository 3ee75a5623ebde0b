// The shapes of flight the X-Plane stand-in can fly: where it starts and lands, and
// the speeds, rates and durations of each stage. "demo" is a believable short hop
// from Heathrow to Northolt; "quick" is the shortest flight that still goes through
// every phase of a tracked flight, for tests; "twin" is the quick flight in a twin
// that shuts its first engine down after landing and stops at a holding point on
// the way in.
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
  int engine_count = 1;
  // After the rollout the first engine is shut down and the taxi in goes on the others.
  bool taxi_in_on_one_engine = false;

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
  // A wind on the nose in the air: the indicated airspeed reads this much above the
  // ground speed, while the way flown stays the same.
  double headwind_kts = 0.0;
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
  // The flare eases the sink evenly at this rate, reaching touchdown_fpm at the
  // wheels: 240 eases 700 fpm to 100 over the last 2.5 s, about 1.1 g, as a pilot's
  // flare does.
  double flare_ease_fpm_s = 240.0;
  double touchdown_g = 1.2;

  double rollout_decel_kts_s = 6.0;
  // Taxi in: a turn off the runway, then straight; 0 s stops on the runway.
  double taxi_in_s = 0.0;
  double taxi_in_turn_deg = 90.0;
  // A stop halfway along the taxi in, brake released, as at a holding point; 0 for none.
  double holding_stop_s = 0.0;
  // Parked with the brake set this long before the script counts as ended.
  double parked_end_s = 6.0;
};

// London Heathrow to RAF Northolt, about three and a half minutes.
FlightProfile demo_profile();
// About 80 s from brake release to block on: a light aircraft's hop along the field.
FlightProfile quick_profile();
// The quick hop in a twin that taxis in on its second engine and holds 3 s on the way.
FlightProfile twin_profile();
// "demo", "quick" or "twin".
std::optional<FlightProfile> profile_named(std::string_view name);

}  // namespace pelmora::tools
