// Works out a scripted flight step by step, the way a pilot would fly it: each
// stage steers towards target speeds, headings and sink rates that change at finite
// rates, and the position is moved along the track by the distance each step covers.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "xplane/flight_profile.hpp"
#include "xplane/flight_script.hpp"
#include "xplane/route_geometry.hpp"

namespace pelmora::tools {

class FlightBuilder {
 public:
  FlightBuilder(const FlightProfile& profile, double step_s);

  // The states of the whole flight, the first at t = 0.
  std::vector<AircraftState> build(double hold_parked_s);

 private:
  // What the aircraft aims for during one step.
  struct Targets {
    double gs_kts = 0.0;
    double accel_kts_s = 2.0;  // towards gs_kts, either way
    double heading_deg = 0.0;
    bool heading_exact = false;    // take heading_deg at once rather than turning to it
    double turn_rate_deg_s = 0.0;  // 0 holds the heading
    double pitch_deg = 0.0;
    double pitch_rate_deg_s = 2.0;
    double vs_fpm = 0.0;  // airborne only
    bool parking_brake = false;
    double fuel_flow_kg_s = 0.1;   // for an airliner; the profile scales it
    bool reverse = false;          // pushback: the track opposite to the nose
    double headwind_kts = 0.0;     // airborne only
    std::optional<Stage> stage{};  // instead of the stage of the running loop
  };

  void parked(double seconds);
  void pushback();
  void taxi_out();
  void takeoff_roll();
  void fly();
  void touch_down();
  void rollout();
  void taxi_in();
  void come_to_a_stop();
  void stop_and_park();

  // Runs steps until `done` or a time limit that only a broken profile reaches.
  void run(Stage stage, const std::function<bool()>& done, const std::function<Targets()>& targets);
  void run_for(Stage stage, double seconds, const std::function<Targets()>& targets);
  void step(Stage stage, const Targets& targets);
  void turn_by(Stage stage, double degrees, double rate_deg_s, double gs_kts, double flow);

  double departure_elevation_ft() const;
  // The ground under the aircraft: the departure's until take-off, then the arrival's.
  double ground_elevation_ft() const;
  double airborne_pitch(double vs_fpm, double flare_bonus_deg) const;
  // The sink, negative, that the flare allows at this height above the ground.
  double flare_fpm(double height_ft) const;
  // Metres still to fly to the aiming point along the planned path; none without one.
  std::optional<double> distance_to_aim_m() const;
  void plan_arrival_path();

  FlightProfile profile_;
  double step_s_;
  std::vector<AircraftState> states_;
  AircraftState now_;
  bool took_off_ = false;
  double g_hold_until_s_ = -1.0;
  // The wind on the nose now, eased towards the stage's.
  double headwind_kts_ = 0.0;

  // The arrival: the path from the climb to the start of the final, then the final.
  std::optional<LocalFrame> frame_;
  std::optional<TurnStraightTurn> arrival_path_;
  double path_flown_m_ = 0.0;
  LocalPoint final_fix_;
  LocalPoint aim_point_;
};

}  // namespace pelmora::tools
