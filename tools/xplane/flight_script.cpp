// Looking up the worked-out flight at any elapsed time.
#include "xplane/flight_script.hpp"

#include <algorithm>
#include <cmath>

#include "xplane/flight_builder.hpp"

namespace pelmora::tools {
namespace {

constexpr double metres_per_foot = 0.3048;
constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;

double lerp(double a, double b, double f) {
  return a + (b - a) * f;
}

double lerp_heading(double a, double b, double f) {
  double turn = std::fmod(b - a + 540.0, 360.0) - 180.0;
  return normalize_heading(a + turn * f);
}

float flag(bool on) {
  return on ? 1.0f : 0.0f;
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
  s.gs_kts = lerp(a.gs_kts, b.gs_kts, f);
  s.ias_kts = lerp(a.ias_kts, b.ias_kts, f);
  s.vs_fpm = lerp(a.vs_fpm, b.vs_fpm, f);
  s.heading_deg = lerp_heading(a.heading_deg, b.heading_deg, f);
  s.pitch_deg = lerp(a.pitch_deg, b.pitch_deg, f);
  s.fuel_kg = lerp(a.fuel_kg, b.fuel_kg, f);
  return s;
}

DatarefFrame FlightScript::values_at(double elapsed_s) const {
  return dataref_values(state_at(elapsed_s));
}

DatarefFrame dataref_values(const AircraftState& s) {
  using namespace xplane::dataref;
  DatarefFrame v{};
  v[latitude] = static_cast<float>(s.lat_deg);
  v[longitude] = static_cast<float>(s.lon_deg);
  v[elevation_m] = static_cast<float>(s.alt_ft * metres_per_foot);
  v[groundspeed_mps] = static_cast<float>(s.gs_kts * metres_per_second_per_knot);
  v[indicated_airspeed] = static_cast<float>(s.ias_kts);
  v[vh_ind_fpm] = static_cast<float>(s.vs_fpm);
  v[true_psi] = static_cast<float>(s.heading_deg);
  v[true_theta] = static_cast<float>(s.pitch_deg);
  v[onground_any] = flag(s.on_ground);
  v[gforce_normal] = static_cast<float>(s.g);
  v[m_fuel_total] = static_cast<float>(s.fuel_kg);
  v[sim_speed] = 1.0f;
  v[ground_speed_multiplier] = 1.0f;
  v[over_vne] = 0.0f;
  v[stall_warning] = 0.0f;
  v[has_crashed] = 0.0f;
  v[parking_brake_ratio] = flag(s.parking_brake);
  v[engine_running] = flag(s.engine_running);
  v[paused] = 0.0f;
  return v;
}

}  // namespace pelmora::tools
