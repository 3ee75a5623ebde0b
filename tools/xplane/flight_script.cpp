// Looking up the worked-out flight at any elapsed time.
#include "xplane/flight_script.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "xplane/flight_builder.hpp"

namespace pelmora::tools {
namespace {

// Answers what the aircraft is doing at a given time from a list of states spaced step_s apart.
// The list comes from FlightBuilder for a whole flight, or is made here for an aircraft that
// stands still or flies straight on. state_at() finds the two neighbouring states by dividing the
// time by the step and blends them; hold_step() scans the list for the step where a hold point is
// reached, which hold_time_s() and held_state() build on. All of this needs at least one state,
// the first at time 0, and the list does not change once built.
double lerp(double a, double b, double f) {
  return a + (b - a) * f;
}

// Turns the short way round through north. From 350 to 10 the sum is 200, less 180 makes a turn of
// +20, so halfway is north and not 180. Adding 540 keeps the value given to fmod positive, as fmod
// would otherwise return a negative remainder. Exactly opposite headings turn left.
double lerp_heading(double a, double b, double f) {
  double turn = std::fmod(b - a + 540.0, 360.0) - 180.0;
  return normalize_heading(a + turn * f);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new stage lacks a name.
std::string_view stage_name(Stage stage) {
  switch (stage) {
    case Stage::Parked: return "parked";
    case Stage::Pushback: return "pushback";
    case Stage::TaxiOut: return "taxi out";
    case Stage::TakeoffRoll: return "take-off roll";
    case Stage::Climb: return "climb";
    case Stage::Cruise: return "cruise";
    case Stage::Descent: return "descent";
    case Stage::Flare: return "flare";
    case Stage::Rollout: return "rollout";
    case Stage::TaxiIn: return "taxi in";
    case Stage::ParkedAtArrival: return "parked at arrival";
  }
  return "unknown";
}

// Works out the whole flight at once, with the same step_s that state_at() later divides by. A
// negative wait counts as none.
FlightScript::FlightScript(const FlightProfile& profile, double hold_parked_s)
    : profile_(profile), states_(FlightBuilder(profile, step_s).build(std::max(0.0, hold_parked_s))) {}

FlightScript::FlightScript(const FlightProfile& profile, std::vector<AircraftState> states)
    : profile_(profile), states_(std::move(states)) {}

// A single state at time 0 makes the duration 0, so the script has ended from the start and
// state_at() gives this state for any time.
FlightScript FlightScript::parked_at(const FlightProfile& profile, const StandingStart& start) {
  AircraftState parked{.lat_deg = start.where.lat_deg,
                       .lon_deg = start.where.lon_deg,
                       .alt_ft = start.elevation_ft,
                       .heading_deg = normalize_heading(start.heading_deg),
                       .fuel_kg = profile.initial_fuel_kg,
                       .on_ground = true,
                       .parking_brake = true,
                       .engine_running = false,
                       .engine_count = profile.engine_count,
                       .stage = Stage::ParkedAtArrival};
  return FlightScript(profile, {parked});
}

FlightScript FlightScript::flying_at(const FlightProfile& profile, const FlyingStart& start,
                                     double duration_s) {
  std::vector<AircraftState> states;
  // A part step at the end is dropped: 0.25 s gives 2 steps, so three states at 0, 0.1 and 0.2 s.
  // A duration of zero or less still leaves one state.
  const auto steps = static_cast<std::size_t>(std::max(0.0, duration_s) / step_s);
  states.reserve(steps + 1);
  constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;
  constexpr double cruise_flow_kg_s = 0.7;
  for (std::size_t i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) * step_s;
    // Measured from the start each time, not from the step before, so rounding does not build up.
    // At 120 kts the aircraft is about 617 m along after 10 s.
    const GeoPoint at =
        move_along(start.where, start.heading_deg, start.gs_kts * metres_per_second_per_knot * t);
    // FlyingStart has neither ground height nor wind, so height above ground repeats the altitude
    // and airspeed the ground speed. Vertical speed keeps its default of 0.
    states.push_back(AircraftState{
        .t_s = t,
        .lat_deg = at.lat_deg,
        .lon_deg = at.lon_deg,
        .alt_ft = start.alt_ft,
        .agl_ft = start.alt_ft,
        .gs_kts = start.gs_kts,
        .ias_kts = start.gs_kts,
        .heading_deg = normalize_heading(start.heading_deg),
        .pitch_deg = 2.0,
        .fuel_kg = std::max(0.0, profile.initial_fuel_kg - cruise_flow_kg_s * profile.fuel_flow_scale * t),
        .on_ground = false,
        .parking_brake = false,
        .engine_count = profile.engine_count,
        .stage = Stage::Cruise,
    });
  }
  return FlightScript(profile, std::move(states));
}

// Returns an index into states_ for any point: when a flight lacks the stage looked for, each case
// falls back to a step that exists.
std::size_t FlightScript::hold_step(HoldPoint point) const {
  const auto first = [&](auto&& pred, std::size_t from = 0) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < states_.size(); ++i) {
      if (pred(states_[i])) return i;
    }
    return std::nullopt;
  };
  const std::size_t last = states_.size() - 1;
  const std::size_t airborne = first([](const AircraftState& s) { return !s.on_ground; }).value_or(last);
  // The search starts at the first airborne step, since the aircraft is also on the ground before
  // take-off.
  const std::size_t down = first([](const AircraftState& s) { return s.on_ground; }, airborne).value_or(last);
  switch (point) {
    case HoldPoint::Parked: {
      // the last step at the stand: the program has seen the whole wait before the pushback
      const auto moving = first([](const AircraftState& s) { return s.stage != Stage::Parked; });
      // Steps back one from the first moving state; the check for 0 keeps the unsigned index from
      // wrapping when the script does not begin parked.
      return moving && *moving > 0 ? *moving - 1 : 0;
    }
    case HoldPoint::Cruise: {
      // once the level-off has settled, so the held aircraft is level
      constexpr double level_fpm = 20.0;
      const auto level = first(
          [](const AircraftState& s) { return s.stage == Stage::Cruise && std::abs(s.vs_fpm) < level_fpm; });
      const auto cruise = first([](const AircraftState& s) { return s.stage == Stage::Cruise; });
      return level.value_or(cruise.value_or(airborne));
    }
    case HoldPoint::Final: {
      // halfway down from the cruise, at most 500 ft up: sinking steadily, the flare well below
      const double agl_ft = std::min(500.0, profile_.cruise_agl_ft / 2.0);
      // The stage is tested as well as the height because the climb passes through the same
      // heights. With a cruise at 1000 ft the limit is 500 ft, at 700 ft it is 350.
      const auto final = first(
          [&](const AircraftState& s) {
            return !s.on_ground && (s.stage == Stage::Descent || s.stage == Stage::Flare) &&
                   s.agl_ft <= agl_ft;
          },
          airborne);
      return final.value_or(down > 0 ? down - 1 : 0);
    }
    case HoldPoint::Landed: {
      // the last step of the rollout, slowed to the taxi
      const auto rolling = first([](const AircraftState& s) { return s.stage == Stage::Rollout; }, down);
      if (!rolling) return down;
      // The search begins on a rollout step, so a match lies at least one further on and the
      // subtraction cannot wrap.
      const auto rolled = first([](const AircraftState& s) { return s.stage != Stage::Rollout; }, *rolling);
      return rolled ? *rolled - 1 : last;
    }
    case HoldPoint::Arrived:
      return first([](const AircraftState& s) { return s.stage == Stage::ParkedAtArrival; }, down)
          .value_or(last);
  }
  return last;
}

double FlightScript::hold_time_s(HoldPoint point) const {
  return states_[hold_step(point)].t_s;
}

// Only the speeds are cleared on the ground; in the air the state keeps its speed although its
// position stays put.
AircraftState FlightScript::held_state(HoldPoint point) const {
  AircraftState s = states_[hold_step(point)];
  if (s.on_ground) {
    s.gs_kts = 0.0;
    s.ias_kts = 0.0;
  }
  s.flight_time_s = s.t_s;  // the clock waits at the hold's time
  return s;
}

AircraftState FlightScript::state_at(double elapsed_s) const {
  const double flight_time_s = elapsed_s > 0.0 ? elapsed_s : 0.0;
  // Written as a negated comparison so that a NaN time also gets the first state. Past the end t_s
  // stays at the last step while flight_time_s runs on: 100 s into an 80 s script they read 80 and
  // 100.
  if (!(elapsed_s > 0.0) || elapsed_s >= duration_s()) {
    AircraftState s = elapsed_s > 0.0 ? states_.back() : states_.front();
    s.flight_time_s = flight_time_s;
    return s;
  }
  const auto i = static_cast<std::size_t>(elapsed_s / step_s);
  // Rounding can put the index on the last state, which has no successor to blend with.
  if (i + 1 >= states_.size()) {
    AircraftState s = states_.back();
    s.flight_time_s = flight_time_s;
    return s;
  }
  const AircraftState& a = states_[i];
  const AircraftState& b = states_[i + 1];
  // At 12.34 s the index is 123 and the fraction 0.4. The clamp absorbs rounding between the
  // divided time and the stored t_s, so the blend does not overshoot either state.
  const double f = std::clamp((elapsed_s - a.t_s) / (b.t_s - a.t_s), 0.0, 1.0);
  // The load factor `g` is not blended below either, so it too holds the value of that step.
  AircraftState s = a;  // flags and stage from the step already reached
  s.t_s = elapsed_s;
  s.flight_time_s = elapsed_s;
  s.lat_deg = lerp(a.lat_deg, b.lat_deg, f);
  s.lon_deg = lerp(a.lon_deg, b.lon_deg, f);
  s.alt_ft = lerp(a.alt_ft, b.alt_ft, f);
  s.agl_ft = lerp(a.agl_ft, b.agl_ft, f);
  s.gs_kts = lerp(a.gs_kts, b.gs_kts, f);
  s.ias_kts = lerp(a.ias_kts, b.ias_kts, f);
  // The wheels touch at the step that is on the ground; until then the aircraft
  // still sinks as it did, it does not ease to the runway's zero in the air.
  s.vs_fpm = !a.on_ground && b.on_ground ? a.vs_fpm : lerp(a.vs_fpm, b.vs_fpm, f);
  s.heading_deg = lerp_heading(a.heading_deg, b.heading_deg, f);
  s.pitch_deg = lerp(a.pitch_deg, b.pitch_deg, f);
  s.fuel_kg = lerp(a.fuel_kg, b.fuel_kg, f);
  return s;
}

}  // namespace pelmora::tools
