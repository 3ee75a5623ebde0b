// X-Plane values to flight sample.
#include "sim/xplane/xplane_sample.hpp"

#include <cmath>

#include "core/numbers.hpp"

namespace pelmora::xplane {
namespace {

constexpr double feet_per_metre = 3.28084;
constexpr double knots_per_metre_per_second = 1.943844;
constexpr double flag_threshold = 0.5;

double value_or(const DatarefValues& values, std::int32_t index, double missing) {
  const auto value = values.get(index);
  return value ? static_cast<double>(*value) : missing;
}

double value(const DatarefValues& values, std::int32_t index) {
  return value_or(values, index, 0.0);
}

// NaN compares false, so a NaN flag is off
bool flag(const DatarefValues& values, std::int32_t index) {
  return value(values, index) > flag_threshold;
}

// Time compression and the ground-speed multiplier both speed the flight up; the
// larger one counts, and nothing below real time (NaN included) is reported.
double sim_rate(const DatarefValues& values) {
  const double rate =
      std::fmax(value(values, dataref::sim_speed), value(values, dataref::ground_speed_multiplier));
  return rate > 1.0 ? rate : 1.0;
}

bool any_engine_running(const DatarefValues& values) {
  // a count X-Plane's array cannot hold (or none at all) says nothing: look at every element
  const std::int32_t count = to_i32_clamped(value(values, dataref::num_engines));
  const std::int32_t engines = count >= 1 && count <= dataref::engine_slots ? count : dataref::engine_slots;
  for (std::int32_t engine = 0; engine < engines; ++engine) {
    if (flag(values, dataref::first_engine_running + engine)) return true;
  }
  return false;
}

}  // namespace

bool is_paused(const DatarefValues& values) {
  return !(value(values, dataref::paused) < flag_threshold);
}

bool is_in_replay(const DatarefValues& values) {
  return !(value(values, dataref::is_in_replay) < flag_threshold);
}

bool is_held(const DatarefValues& values) {
  return is_paused(values) || is_in_replay(values);
}

bool values_complete(const DatarefValues& values) {
  return values.scalars_received() >= scalars_needed_for_sample &&
         values.get(dataref::first_engine_running).has_value();
}

bool sample_due(const DatarefValues& values) {
  return values_complete(values) && !is_held(values);
}

FlightSample build_sample(const DatarefValues& values, double t) {
  using namespace dataref;
  FlightSample sample;
  sample.t = t;
  sample.lat = value(values, latitude);
  sample.lon = value(values, longitude);
  sample.alt_ft = value(values, elevation_m) * feet_per_metre;
  sample.gs_kts = value(values, groundspeed_mps) * knots_per_metre_per_second;
  sample.ias_kts = value(values, indicated_airspeed);
  sample.vs_fpm = value(values, vh_ind_fpm);
  sample.hdg = value(values, true_psi);
  sample.pitch = value(values, true_theta);
  sample.g = value_or(values, gforce_normal, 1.0);
  sample.fuel_kg = value(values, m_fuel_total);
  sample.sim_rate = sim_rate(values);
  sample.on_ground = flag(values, onground_any);
  sample.slew = false;
  sample.overspeed = flag(values, over_vne);
  sample.stall = flag(values, stall_warning);
  sample.crashed = flag(values, has_crashed);
  sample.parking_brake = flag(values, parkbrake);
  sample.engine_running = any_engine_running(values);
  sample.touchdown_fpm = std::nullopt;
  return sample;
}

}  // namespace pelmora::xplane
