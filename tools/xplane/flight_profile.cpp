// The two flights the stand-in knows.
#include "xplane/flight_profile.hpp"

namespace pelmora::tools {
namespace {

// A stand in Heathrow's central area, well inside a mile of the airport's reference
// point (51.4700, -0.4543).
constexpr GeoPoint heathrow_stand{51.4713, -0.4530};
constexpr double heathrow_elevation_m = 25.0;

// Northolt's runway 07, 1,684 m long, its middle at the airport's reference point.
constexpr ArrivalRunway northolt_07{
    .threshold = {51.55066, -0.42977},
    .course_deg = 72.0,
    .elevation_m = 38.0,
    .aim_beyond_threshold_m = 300.0,
};

}  // namespace

FlightProfile demo_profile() {
  return FlightProfile{
      .name = "demo",
      .stand = heathrow_stand,
      .stand_heading_deg = 360.0,
      .departure_elevation_m = heathrow_elevation_m,
      .arrival = northolt_07,
      .initial_fuel_kg = 5200.0,
      .engine_count = 2,
      .pushback_s = 6.0,
      .pushback_kts = 3.5,
      .pushback_turn_deg = -90.0,
      .taxi_kts = 15.0,
      .taxi_straight_s = 2.0,
      .taxi_dogleg_deg = 20.0,
      .taxi_turn_rate_deg_s = 12.0,
      .takeoff_accel_kts_s = 6.0,
      .rotate_kts = 140.0,
      .rotate_pitch_deg = 8.0,
      .liftoff_pitch_deg = 6.0,
      .climb_kts = 180.0,
      .climb_fpm = 1800.0,
      .cruise_agl_ft = 800.0,
      .cruise_kts = 240.0,
      .min_cruise_s = 14.0,
      .turn_after_agl_ft = 300.0,
      .turn_radius_m = 1300.0,
      .descent_fpm = -900.0,
      .approach_kts = 140.0,
      .final_length_m = 800.0,
      .touchdown_fpm = -100.0,
      .flare_ease_fpm_s = 240.0,
      .touchdown_g = 1.2,
      .rollout_decel_kts_s = 7.0,
      .taxi_in_s = 3.0,
      .taxi_in_turn_deg = 90.0,
      .parked_end_s = 5.0,
  };
}

FlightProfile quick_profile() {
  return FlightProfile{
      .name = "quick",
      .stand = heathrow_stand,
      .stand_heading_deg = 90.0,
      .departure_elevation_m = heathrow_elevation_m,
      .arrival = std::nullopt,
      .initial_fuel_kg = 150.0,
      .fuel_flow_scale = 0.05,
      .pushback_s = 0.0,
      .taxi_kts = 15.0,
      .taxi_straight_s = 0.0,
      .taxi_dogleg_deg = 0.0,
      .takeoff_accel_kts_s = 6.0,
      .rotate_kts = 60.0,
      .rotate_pitch_deg = 7.0,
      .liftoff_pitch_deg = 5.0,
      .climb_kts = 75.0,
      .climb_fpm = 1200.0,
      .cruise_agl_ft = 250.0,
      .cruise_kts = 90.0,
      .min_cruise_s = 15.0,
      .descent_fpm = -900.0,
      .approach_kts = 70.0,
      .touchdown_fpm = -100.0,
      .flare_ease_fpm_s = 240.0,
      .touchdown_g = 1.2,
      .rollout_decel_kts_s = 6.0,
      .taxi_in_s = 0.0,
      .parked_end_s = 5.0,
  };
}

FlightProfile twin_profile() {
  FlightProfile twin = quick_profile();
  twin.name = "twin";
  twin.engine_count = 2;
  twin.fuel_flow_scale = 0.1;
  twin.taxi_in_on_one_engine = true;
  twin.taxi_in_s = 6.0;
  twin.taxi_in_turn_deg = 90.0;
  twin.holding_stop_s = 3.0;
  return twin;
}

std::optional<FlightProfile> profile_named(std::string_view name) {
  if (name == "demo") return demo_profile();
  if (name == "quick") return quick_profile();
  if (name == "twin") return twin_profile();
  return std::nullopt;
}

}  // namespace pelmora::tools
