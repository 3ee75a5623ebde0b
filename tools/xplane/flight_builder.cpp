// The stages of a scripted flight and the step that moves the aircraft.
#include "xplane/flight_builder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmora::tools {
namespace {

constexpr double feet_per_metre = 3.28084;
constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;
constexpr double gravity_m_s2 = 9.80665;
constexpr double gravity_ft_s2 = gravity_m_s2 * feet_per_metre;
constexpr double to_rad = std::numbers::pi / 180.0;

// How quickly the aircraft changes what it is doing.
constexpr double vs_change_fpm_s = 400.0;
constexpr double pitch_change_deg_s = 2.0;
constexpr double rotation_deg_s = 3.0;
// The level-off eases the climb as if braking at this rate, a little under what the
// sink rate may change by, so the aircraft levels without overshooting.
constexpr double level_off_fpm_s = 300.0;
constexpr double level_capture_ft = 5.0;
// Used both for the slowing itself and for working out when to begin it, so the two agree.
constexpr double approach_decel_kts_s = 3.0;
// Seconds at approach speed before the aiming point.
constexpr double stabilised_s = 10.0;
constexpr double flare_pitch_deg = 2.0;
// How long the touchdown load stays on the samples after the wheels meet the ground.
constexpr double touchdown_load_s = 0.5;
constexpr double tug_release_s = 1.0;
constexpr double taxi_accel_kts_s = 3.0;
constexpr double taxi_stop_decel_kts_s = 3.0;
constexpr double wind_change_kts_s = 20.0;

// Fuel burnt, kilograms per second, for an airliner's two engines.
constexpr double idle_flow = 0.1;
// The flows in this group are multiplied by the profile's fuel_flow_scale in step.
constexpr double taxi_flow = 0.12;
constexpr double takeoff_flow = 1.2;
constexpr double climb_flow = 1.0;
constexpr double cruise_flow = 0.7;
constexpr double descent_flow = 0.35;
constexpr double rollout_flow = 0.3;

// Signed smallest turn from one heading to another, in (-180, 180].
double heading_difference(double from_deg, double to_deg) {
  double d = normalize_heading(to_deg - from_deg);
  // Turning from 10 to 350 comes out as 340, which becomes -20, a short turn left.
  return d > 180.0 ? d - 360.0 : d;
}

// Moves value towards target by at most max_change and stops on it without overshooting: from 10
// with a limit of 3, a target of 20 gives 13 and a target of 12 gives 12. max_change must not be
// negative.
double approach(double value, double target, double max_change) {
  if (value < target) return std::min(target, value + max_change);
  return std::max(target, value - max_change);
}

double dot(LocalPoint a, LocalPoint b) {
  return a.east_m * b.east_m + a.north_m * b.north_m;
}
LocalPoint minus(LocalPoint a, LocalPoint b) {
  return {a.east_m - b.east_m, a.north_m - b.north_m};
}

}  // namespace

// step_s must be above zero, because the stages end by the flight's own clock or by changes made
// in steps.
FlightBuilder::FlightBuilder(const FlightProfile& profile, double step_s)
    : profile_(profile), step_s_(step_s) {}

// Resets the flight state first, so one builder can build again. The stages run in flight order
// and hand over through now_: each starts with the position, speed and heading the last one left.
// The finished states are moved out to the caller.
std::vector<AircraftState> FlightBuilder::build(double hold_parked_s) {
  states_.clear();
  took_off_ = false;
  g_hold_until_s_ = -1.0;
  headwind_kts_ = 0.0;
  arrival_path_.reset();
  path_flown_m_ = 0.0;
  now_ = AircraftState{
      .t_s = 0.0,
      .lat_deg = profile_.stand.lat_deg,
      .lon_deg = profile_.stand.lon_deg,
      .alt_ft = profile_.departure_elevation_m * feet_per_metre,
      .agl_ft = 0.0,
      .heading_deg = normalize_heading(profile_.stand_heading_deg),
      .fuel_kg = profile_.initial_fuel_kg,
      .engine_count = profile_.engine_count,
  };
  if (profile_.arrival) {
    frame_.emplace(profile_.stand);
    const ArrivalRunway& runway = *profile_.arrival;
    // The aiming point lies past the threshold along the landing course, and the final fix lies
    // back from it by the length of the final. Both are in metres in a frame set up at the stand.
    aim_point_ = offset(frame_->to_local(runway.threshold), runway.course_deg, runway.aim_beyond_threshold_m);
    final_fix_ = offset(aim_point_, runway.course_deg + 180.0, profile_.final_length_m);
  }
  // The state at time zero is stored before any step, so a flight of n steps has n + 1 states.
  states_.push_back(now_);

  parked(hold_parked_s);
  pushback();
  taxi_out();
  takeoff_roll();
  fly();
  rollout();
  taxi_in();
  stop_and_park();
  return std::move(states_);
}

// Steps until done() holds, testing it first, so a stage whose goal is already met adds nothing.
// targets() is called exactly once per step, just before it; turn_by and fly rely on that because
// their lambdas change state.
void FlightBuilder::run(Stage stage, const std::function<bool()>& done,
                        const std::function<Targets()>& targets) {
  // no stage of a sound profile lasts this long; a broken one still ends
  constexpr double stage_limit_s = 1800.0;
  // The limit counts from the start of this call, so it applies to each call separately and not to
  // the flight as a whole.
  const double started = now_.t_s;
  while (!done() && now_.t_s - started < stage_limit_s) step(stage, targets());
}

void FlightBuilder::run_for(Stage stage, double seconds, const std::function<Targets()>& targets) {
  // Half a step of slack absorbs rounding in the summed clock. Ten steps of 0.1 s from zero add up
  // to slightly under 1.0, which would otherwise bring an eleventh step. A duration of zero adds
  // no step.
  const double until = now_.t_s + seconds - step_s_ / 2.0;
  run(
      stage, [&] { return now_.t_s >= until; }, targets);
}

// Moves the aircraft on by one time step towards the targets and stores the result. Speed and
// heading come first because the distance and track use their averages over the step; height and
// loads follow, and touchdown is tested last.
void FlightBuilder::step(Stage stage, const Targets& targets) {
  const double dt = step_s_;
  const AircraftState before = now_;
  now_.t_s += dt;
  // fly() passes its own stage here, since climb, cruise, descent and flare share one run.
  now_.stage = targets.stage.value_or(stage);
  now_.parking_brake = targets.parking_brake;

  now_.gs_kts = std::max(0.0, approach(before.gs_kts, targets.gs_kts, targets.accel_kts_s * dt));
  // Planned turns set the heading outright; other stages are held to the turn rate.
  if (targets.heading_exact) {
    now_.heading_deg = normalize_heading(targets.heading_deg);
  } else {
    const double turn = heading_difference(before.heading_deg, targets.heading_deg);
    now_.heading_deg = normalize_heading(
        before.heading_deg + std::clamp(turn, -targets.turn_rate_deg_s * dt, targets.turn_rate_deg_s * dt));
  }
  const double turned_deg = heading_difference(before.heading_deg, now_.heading_deg);
  // The track over a step is the heading halfway through the turn: turning from 90 to 92 moves the
  // aircraft along 91. This keeps the flown curve close to the true arc.
  const double mid_heading = before.heading_deg + turned_deg / 2.0;
  // In reverse the aircraft moves tail first while its heading stays that of the nose.
  const double track = targets.reverse ? mid_heading + 180.0 : mid_heading;
  const double distance_m = (before.gs_kts + now_.gs_kts) / 2.0 * metres_per_second_per_knot * dt;
  const GeoPoint moved = move_along({before.lat_deg, before.lon_deg}, track, distance_m);
  now_.lat_deg = moved.lat_deg;
  now_.lon_deg = moved.lon_deg;
  // Progress along the planned path, read by distance_to_aim_m and by the heading lookup in fly.
  // It counts only flight after the path was planned.
  if (arrival_path_ && !now_.on_ground) path_flown_m_ += distance_m;

  now_.pitch_deg = approach(before.pitch_deg, targets.pitch_deg, targets.pitch_rate_deg_s * dt);
  now_.fuel_kg = std::max(0.0, before.fuel_kg - targets.fuel_flow_kg_s * profile_.fuel_flow_scale * dt);

  if (now_.on_ground) {
    now_.vs_fpm = 0.0;
    // The hold time is negative until touchdown, so the earlier ground stages read 1 g.
    now_.g = now_.t_s <= g_hold_until_s_ ? profile_.touchdown_g : 1.0;
    now_.ias_kts = targets.reverse ? 0.0 : now_.gs_kts;
  } else {
    now_.vs_fpm = approach(before.vs_fpm, targets.vs_fpm, vs_change_fpm_s * dt);
    // Uses the mean of the old and new vertical speed, turned from feet per minute to feet per
    // second: a steady -600 fpm over 0.1 s loses 1 ft.
    now_.alt_ft = before.alt_ft + (before.vs_fpm + now_.vs_fpm) / 2.0 / 60.0 * dt;
    // a banked turn and a change of sink rate both load the wings
    const double turn_rate_rad_s = turned_deg * to_rad / dt;
    // Sideways acceleration as a share of gravity, from turn rate times speed. Turning 3 degrees a
    // second at 250 kt gives about 0.69, and the root below makes that about 1.21 g.
    const double sideways = turn_rate_rad_s * now_.gs_kts * metres_per_second_per_knot / gravity_m_s2;
    // Vertical acceleration in g. The limit of 400 fpm per second keeps this within about 0.21
    // either way.
    const double upwards = (now_.vs_fpm - before.vs_fpm) / 60.0 / dt / gravity_ft_s2;
    now_.g = std::sqrt(1.0 + sideways * sideways) + upwards;
    // indicated speed reads a little low in the thinner air aloft
    headwind_kts_ = approach(headwind_kts_, targets.headwind_kts, wind_change_kts_s * dt);
    // At 10,000 ft a ground speed of 300 kt reads 255 kt before wind. The headwind is eased in
    // above so that the indicated speed does not jump at lift-off.
    now_.ias_kts = now_.gs_kts * (1.0 - 0.015 * now_.alt_ft / 1000.0) + headwind_kts_;
    // The ground is the arrival field's once airborne, and that may be higher than the departure
    // field. Asking for a sink as well keeps the climb-out from counting as a landing.
    if (took_off_ && now_.vs_fpm < 0.0 && now_.alt_ft <= ground_elevation_ft()) touch_down();
  }
  // Clamped because the aircraft can start its climb below the arrival field's elevation.
  now_.agl_ft = std::max(0.0, now_.alt_ft - ground_elevation_ft());
  states_.push_back(now_);
}

// Puts the aircraft exactly on the ground, whatever height the last step overshot to. Setting
// on_ground ends the run in fly, and later ground steps keep the load until the hold time passes.
void FlightBuilder::touch_down() {
  now_.alt_ft = ground_elevation_ft();
  now_.on_ground = true;
  now_.vs_fpm = 0.0;
  now_.g = profile_.touchdown_g;
  g_hold_until_s_ = now_.t_s + touchdown_load_s;
}

// Turns by an exact total, with positive degrees to the right, by making the last step shorter: 10
// degrees at 3 a second in one-second steps goes 3, 3, 3, 1. The rate must be above zero.
void FlightBuilder::turn_by(Stage stage, double degrees, double rate_deg_s, double gs_kts, double flow) {
  double left = std::abs(degrees);
  const double direction = degrees < 0.0 ? -1.0 : 1.0;
  // The small tolerance stops a rounding remainder from adding one more step.
  run(
      stage, [&] { return left <= 1e-9; },
      [&] {
        const double this_step = std::min(left, rate_deg_s * step_s_);
        left -= this_step;
        return Targets{.gs_kts = gs_kts,
                       .heading_deg = now_.heading_deg + direction * this_step,
                       .heading_exact = true,
                       .fuel_flow_kg_s = flow};
      });
}

double FlightBuilder::departure_elevation_ft() const {
  return profile_.departure_elevation_m * feet_per_metre;
}

// Switches to the arrival field at lift-off, not at landing; without an arrival runway the
// departure elevation serves for the whole flight.
double FlightBuilder::ground_elevation_ft() const {
  if (took_off_ && profile_.arrival) return profile_.arrival->elevation_m * feet_per_metre;
  return departure_elevation_ft();
}

// The sink rate allowed at a height, steep higher up and easing to the touchdown rate at zero.
// With a touchdown rate of 120 fpm and an ease of 60 fpm per second, 16 ft gives the root of 4 +
// 32, which is 6 ft/s or -360 fpm. The height must not be negative.
double FlightBuilder::flare_fpm(double height_ft) const {
  // an even easing of the sink: v² = v_touchdown² + 2·a·h, in feet and seconds
  const double touchdown_ft_s = profile_.touchdown_fpm / 60.0;
  const double ease_ft_s2 = profile_.flare_ease_fpm_s / 60.0;
  return -std::sqrt(touchdown_ft_s * touchdown_ft_s + 2.0 * ease_ft_s2 * height_ft) * 60.0;
}

double FlightBuilder::airborne_pitch(double vs_fpm, double flare_bonus_deg) const {
  // the wing's angle of attack grows as the aircraft slows, on top of the flight path angle
  const double speed_ratio = profile_.approach_kts / std::max(now_.ias_kts, 1.0);
  // At approach speed the angle is 4 degrees; at twice that speed it would be 1, which the clamp
  // raises to 1.5.
  const double aoa = std::clamp(4.0 * speed_ratio * speed_ratio, 1.5, 8.0);
  // The angle of the flight path, with both speeds in feet per second: -700 fpm at 140 kt is about
  // -2.8 degrees. The floor of 1 kt keeps the divisor above zero.
  const double path_deg = std::atan2(vs_fpm / 60.0, std::max(now_.gs_kts, 1.0) * 1.68781) / to_rad;
  return aoa + path_deg + flare_bonus_deg;
}

void FlightBuilder::parked(double seconds) {
  run_for(Stage::Parked, seconds, [] { return Targets{.parking_brake = true, .fuel_flow_kg_s = idle_flow}; });
}

void FlightBuilder::pushback() {
  // Skipping an absent pushback also avoids dividing by zero below.
  if (profile_.pushback_s <= 0.0) return;
  // Spreads the turn evenly over the push: 90 degrees in 60 s is 1.5 degrees a second.
  const double rate = std::abs(profile_.pushback_turn_deg) / profile_.pushback_s;
  const double heading = now_.heading_deg + profile_.pushback_turn_deg;
  run_for(Stage::Pushback, profile_.pushback_s, [&] {
    return Targets{.gs_kts = profile_.pushback_kts,
                   .accel_kts_s = 1.0,
                   .heading_deg = heading,
                   .turn_rate_deg_s = rate,
                   .fuel_flow_kg_s = idle_flow,
                   .reverse = true};
  });
  // The push ends at speed, so the aircraft is braked to a stand while still moving backwards;
  // otherwise the last metres would run forwards.
  run(
      Stage::Pushback, [&] { return now_.gs_kts <= 0.0; },
      [&] {
        return Targets{.accel_kts_s = 1.0,
                       .heading_deg = now_.heading_deg,
                       .fuel_flow_kg_s = idle_flow,
                       .reverse = true};
      });
  run_for(Stage::Pushback, tug_release_s,
          [&] { return Targets{.heading_deg = now_.heading_deg, .fuel_flow_kg_s = idle_flow}; });
}

void FlightBuilder::taxi_out() {
  if (profile_.taxi_straight_s <= 0.0 && profile_.taxi_dogleg_deg == 0.0) return;
  const auto straight = [&] {
    return Targets{.gs_kts = profile_.taxi_kts,
                   .accel_kts_s = taxi_accel_kts_s,
                   .heading_deg = now_.heading_deg,
                   .fuel_flow_kg_s = taxi_flow};
  };
  run_for(Stage::TaxiOut, profile_.taxi_straight_s, straight);
  if (profile_.taxi_dogleg_deg == 0.0) return;
  turn_by(Stage::TaxiOut, profile_.taxi_dogleg_deg, profile_.taxi_turn_rate_deg_s, profile_.taxi_kts,
          taxi_flow);
  run_for(Stage::TaxiOut, 2.0, straight);
  // Undoes the first turn exactly, so the take-off heading is the one the taxi began with.
  turn_by(Stage::TaxiOut, -profile_.taxi_dogleg_deg, profile_.taxi_turn_rate_deg_s, profile_.taxi_kts,
          taxi_flow);
}

void FlightBuilder::takeoff_roll() {
  const double heading = now_.heading_deg;
  const auto rolling = [&](double pitch, double pitch_rate) {
    // The target lies above rotation speed so that the aircraft goes on accelerating while the
    // nose comes up.
    return Targets{.gs_kts = profile_.rotate_kts + 30.0,
                   .accel_kts_s = profile_.takeoff_accel_kts_s,
                   .heading_deg = heading,
                   .pitch_deg = pitch,
                   .pitch_rate_deg_s = pitch_rate,
                   .fuel_flow_kg_s = takeoff_flow};
  };
  run(
      Stage::TakeoffRoll, [&] { return now_.gs_kts >= profile_.rotate_kts; },
      [&] { return rolling(0.0, pitch_change_deg_s); });
  // rotate_pitch_deg must reach at least liftoff_pitch_deg, or this run ends by its time limit and
  // not by lift-off.
  run(
      Stage::TakeoffRoll, [&] { return now_.pitch_deg >= profile_.liftoff_pitch_deg; },
      [&] { return rolling(profile_.rotate_pitch_deg, rotation_deg_s); });
  // Changed after the last rolling step, so the first airborne state comes from fly(). From here
  // on ground_elevation_ft means the arrival field, if there is one, and step may detect a
  // touchdown.
  now_.on_ground = false;
  took_off_ = true;
}

// The distance left to fly, worked out in three ways: a straight line before the path is planned,
// the rest of the path plus the final while on it, and the distance along the landing course after
// it. Empty when the profile has no arrival runway.
std::optional<double> FlightBuilder::distance_to_aim_m() const {
  if (!frame_) return std::nullopt;
  const LocalPoint here = frame_->to_local({now_.lat_deg, now_.lon_deg});
  const double final_m =
      std::hypot(aim_point_.east_m - final_fix_.east_m, aim_point_.north_m - final_fix_.north_m);
  if (!arrival_path_) return std::hypot(aim_point_.east_m - here.east_m, aim_point_.north_m - here.north_m);
  if (path_flown_m_ < arrival_path_->length_m()) return arrival_path_->length_m() - path_flown_m_ + final_m;
  const double course = profile_.arrival->course_deg * to_rad;
  // Projects onto the course, so sideways offset does not count, and the result turns negative
  // past the aiming point.
  return dot(minus(aim_point_, here), {std::sin(course), std::cos(course)});
}

// Plans from the present position and heading to the final fix on the landing course. Needs an
// arrival runway. The flown distance restarts at zero because the path is measured from here.
void FlightBuilder::plan_arrival_path() {
  const LocalPoint here = frame_->to_local({now_.lat_deg, now_.lon_deg});
  arrival_path_ =
      shortest_turn_straight_turn(here, now_.heading_deg, final_fix_, profile_.arrival->course_deg,
                                  profile_.turn_radius_m, profile_.turn_radius_m);
  path_flown_m_ = 0.0;
}

// Flies from lift-off to touchdown in one run, choosing heading, speed and sink rate afresh before
// each step. The vertical phase moves from climb to level to descent and does not go back, and
// slowing stays on once set. The run ends when step puts the aircraft on the ground.
void FlightBuilder::fly() {
  enum class Vertical { Climb, Level, Descent };
  Vertical vertical = Vertical::Climb;
  double level_since = 0.0;
  bool slowing = false;
  const double cruise_alt_ft = departure_elevation_ft() + profile_.cruise_agl_ft;
  const double runway_heading = now_.heading_deg;
  bool path_planned = false;

  // The sink rate that would reach the ground at the aiming point at the present speed: 1500 ft
  // with 9000 m left at 75 m/s is 120 s, so -750 fpm. The floors of 1 prevent division by zero and
  // cover a distance that has turned negative. Without a runway it is the profile's fixed rate.
  const auto descent_law = [&]() -> double {
    const auto remaining = distance_to_aim_m();
    if (!remaining) return profile_.descent_fpm;
    const double height_ft = now_.alt_ft - ground_elevation_ft();
    const double seconds_left =
        std::max(*remaining, 1.0) / std::max(now_.gs_kts * metres_per_second_per_knot, 1.0);
    return std::clamp(-height_ft / seconds_left * 60.0, -1500.0, -300.0);
  };

  run(
      Stage::Climb, [&] { return now_.on_ground; },
      [&] {
        Targets targets{.fuel_flow_kg_s = climb_flow, .headwind_kts = profile_.headwind_kts};
        Stage stage = Stage::Climb;

        // lateral: runway heading, then the planned path onto the final
        targets.heading_deg = runway_heading;
        targets.turn_rate_deg_s = 3.0;
        // Planned once, after the climb has reached the height where turning may start; planning
        // again would restart the path.
        if (frame_ && !path_planned && now_.alt_ft - departure_elevation_ft() >= profile_.turn_after_agl_ft) {
          plan_arrival_path();
          path_planned = true;
        }
        if (arrival_path_) {
          // Looks up the heading at the point this step will reach, since step takes the target as
          // the heading at its end.
          const double ahead_m = now_.gs_kts * metres_per_second_per_knot * step_s_;
          targets.heading_deg = arrival_path_->heading_at(path_flown_m_ + ahead_m);
          targets.heading_exact = true;
        }

        // speed: slow to the approach speed in time to be settled on the final
        const auto remaining = distance_to_aim_m();
        if (remaining) {
          const double v = now_.gs_kts * metres_per_second_per_knot;
          const double va = profile_.approach_kts * metres_per_second_per_knot;
          const double decel = approach_decel_kts_s * metres_per_second_per_knot;
          // Braking distance plus ten seconds at approach speed. From 100 to 70 m/s at 3 kt a
          // second that is about 1652 + 700 = 2352 m.
          if (*remaining <= (v * v - va * va) / (2.0 * decel) + va * stabilised_s) slowing = true;
        } else if (vertical == Vertical::Descent) {
          // Without a runway there is no distance to judge by, so the start of the descent
          // triggers the slowing.
          slowing = true;
        }
        targets.gs_kts = slowing                       ? profile_.approach_kts
                         : vertical == Vertical::Climb ? profile_.climb_kts
                                                       : profile_.cruise_kts;
        targets.accel_kts_s = slowing ? approach_decel_kts_s : 1.5;

        // vertical: climb, level off, hold, then descend and flare
        const double to_level_ft = cruise_alt_ft - now_.alt_ft;
        if (vertical == Vertical::Climb && to_level_ft <= level_capture_ft) {
          vertical = Vertical::Level;
          // The minimum cruise time is counted from here.
          level_since = now_.t_s;
        }
        // Both rates are negative, so this waits until the needed descent is at least as steep as
        // the profile's. descent_fpm must not be steeper than the -1500 limit of descent_law, or
        // the test cannot pass with a runway. Without one, it passes as soon as the cruise time is
        // up.
        if (vertical == Vertical::Level && now_.t_s - level_since >= profile_.min_cruise_s &&
            descent_law() <= profile_.descent_fpm) {
          vertical = Vertical::Descent;
        }
        double flare_bonus = 0.0;
        switch (vertical) {
          case Vertical::Climb:
            // The climb rate from which an even easing still stops at cruise height, in feet per
            // minute, which is why the usual 2 becomes 120. It allows about 1897 fpm at 100 ft to
            // go and 424 at 5 ft.
            targets.vs_fpm =
                std::min(profile_.climb_fpm, std::sqrt(120.0 * level_off_fpm_s * std::max(0.0, to_level_ft)));
            break;
          case Vertical::Level:
            stage = Stage::Cruise;
            // Corrects the remaining error at 10 fpm per foot, so 5 ft low asks for a 50 fpm
            // climb.
            targets.vs_fpm = std::clamp(to_level_ft * 10.0, -300.0, 300.0);
            targets.fuel_flow_kg_s = cruise_flow;
            break;
          case Vertical::Descent: {
            stage = Stage::Descent;
            targets.fuel_flow_kg_s = descent_flow;
            const double height_ft = now_.alt_ft - ground_elevation_ft();
            const double flare = flare_fpm(std::max(0.0, height_ft));
            const double descent = frame_ ? descent_law() : profile_.descent_fpm;
            // The larger of two negative rates is the gentler one. High up the descent rate wins;
            // near the ground the flare curve takes over, as when -360 beats -700.
            targets.vs_fpm = std::max(descent, flare);
            if (flare > descent) {
              stage = Stage::Flare;
              flare_bonus = flare_pitch_deg;
            }
            break;
          }
        }
        // Uses the sink rate aimed for, not the present one, so the nose starts to move before the
        // flight path has followed.
        targets.pitch_deg = airborne_pitch(targets.vs_fpm, flare_bonus);
        targets.stage = stage;
        return targets;
      });
}

void FlightBuilder::rollout() {
  const double heading = now_.heading_deg;
  // Slows to taxi speed if a taxi follows, otherwise to a full stop.
  const double until_kts = profile_.taxi_in_s > 0.0 ? profile_.taxi_kts : 0.0;
  run(
      Stage::Rollout, [&] { return now_.gs_kts <= until_kts; },
      [&] {
        return Targets{.gs_kts = until_kts,
                       .accel_kts_s = profile_.rollout_decel_kts_s,
                       .heading_deg = heading,
                       .fuel_flow_kg_s = rollout_flow};
      });
}

void FlightBuilder::taxi_in() {
  // Set before the early return so that it also holds when there is no taxi. It stays in now_ and
  // so carries into the later states.
  if (profile_.taxi_in_on_one_engine && profile_.engine_count > 1) now_.first_engine_shut_down = true;
  if (profile_.taxi_in_s <= 0.0) return;
  turn_by(Stage::TaxiIn, profile_.taxi_in_turn_deg, profile_.taxi_turn_rate_deg_s, profile_.taxi_kts,
          taxi_flow);
  const auto rolling = [&] {
    return Targets{.gs_kts = profile_.taxi_kts,
                   .accel_kts_s = taxi_accel_kts_s,
                   .heading_deg = now_.heading_deg,
                   .fuel_flow_kg_s = taxi_flow};
  };
  if (profile_.holding_stop_s <= 0.0) {
    run_for(Stage::TaxiIn, profile_.taxi_in_s, rolling);
    return;
  }
  // With a holding stop the taxi time is split into halves around it, and the braking and the wait
  // come on top of taxi_in_s.
  run_for(Stage::TaxiIn, profile_.taxi_in_s / 2.0, rolling);
  come_to_a_stop();
  // holding short: stopped with the brake off, as a pilot waits for a crossing
  run_for(Stage::TaxiIn, profile_.holding_stop_s,
          [&] { return Targets{.heading_deg = now_.heading_deg, .fuel_flow_kg_s = idle_flow}; });
  run_for(Stage::TaxiIn, profile_.taxi_in_s / 2.0, rolling);
}

// Adds no step if the aircraft is already standing, as it is after a roll-out with no taxi.
void FlightBuilder::come_to_a_stop() {
  run(
      Stage::TaxiIn, [&] { return now_.gs_kts <= 0.0; },
      [&] {
        return Targets{.accel_kts_s = taxi_stop_decel_kts_s,
                       .heading_deg = now_.heading_deg,
                       .fuel_flow_kg_s = taxi_flow};
      });
}

void FlightBuilder::stop_and_park() {
  come_to_a_stop();
  // The brake and the parked stage begin after the aircraft has stopped, so no parked state shows
  // it rolling in.
  run_for(Stage::ParkedAtArrival, profile_.parked_end_s, [&] {
    return Targets{.heading_deg = now_.heading_deg, .parking_brake = true, .fuel_flow_kg_s = idle_flow};
  });
}

}  // namespace pelmora::tools
