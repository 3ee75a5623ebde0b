// Looking up the worked-out flight at any elapsed time.
#include "xplane/flight_script.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "xplane/flight_builder.hpp"

namespace pelmora::tools {
namespace {

double lerp(double a, double b, double f) {
  return a + (b - a) * f;
}

double lerp_heading(double a, double b, double f) {
  double turn = std::fmod(b - a + 540.0, 360.0) - 180.0;
  return normalize_heading(a + turn * f);
}

}  // namespace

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

FlightScript::FlightScript(const FlightProfile& profile, double hold_parked_s)
    : profile_(profile), states_(FlightBuilder(profile, step_s).build(std::max(0.0, hold_parked_s))) {}

std::size_t FlightScript::hold_step(HoldPoint point) const {
  const auto first = [&](auto&& pred, std::size_t from = 0) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < states_.size(); ++i) {
      if (pred(states_[i])) return i;
    }
    return std::nullopt;
  };
  const std::size_t last = states_.size() - 1;
  const std::size_t airborne = first([](const AircraftState& s) { return !s.on_ground; }).value_or(last);
  const std::size_t down = first([](const AircraftState& s) { return s.on_ground; }, airborne).value_or(last);
  switch (point) {
    case HoldPoint::Parked: {
      // the last step at the stand: the program has seen the whole wait before the pushback
      const auto moving = first([](const AircraftState& s) { return s.stage != Stage::Parked; });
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

AircraftState FlightScript::held_state(HoldPoint point) const {
  AircraftState s = states_[hold_step(point)];
  if (s.on_ground) {
    s.gs_kts = 0.0;
    s.ias_kts = 0.0;
  }
  return s;
}

AircraftState FlightScript::state_at(double elapsed_s) const {
  if (!(elapsed_s > 0.0)) return states_.front();
  if (elapsed_s >= duration_s()) return states_.back();
  const auto i = static_cast<std::size_t>(elapsed_s / step_s);
  if (i + 1 >= states_.size()) return states_.back();
  const AircraftState& a = states_[i];
  const AircraftState& b = states_[i + 1];
  const double f = std::clamp((elapsed_s - a.t_s) / (b.t_s - a.t_s), 0.0, 1.0);
  AircraftState s = a;  // flags and stage from the step already reached
  s.t_s = elapsed_s;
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
