// The heights and speeds at which the touchdown datarefs are read fast.
#include "sim/xplane/touchdown_reads.hpp"

namespace pelmora::xplane {
namespace {

constexpr double metres_per_foot = 0.3048;
constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;

constexpr double enter_below_agl_m = 100.0 * metres_per_foot;
constexpr double leave_above_agl_m = 150.0 * metres_per_foot;
// on the ground: a take-off roll or a landing rollout, not a taxi
constexpr double enter_above_gs_mps = 35.0 * metres_per_second_per_knot;
constexpr double leave_below_gs_mps = 25.0 * metres_per_second_per_knot;

}  // namespace

bool wants_touchdown_reads(bool reading_fast, const DatarefValues& values) {
  const auto agl_m = values.get(dataref::y_agl_m);
  // NaN compares false both ways, so it changes nothing either
  if (!agl_m) return reading_fast;
  const bool on_ground = values.get(dataref::onground_any).value_or(0.0f) > 0.5f;
  const double gs_mps = values.get(dataref::groundspeed_mps).value_or(0.0f);
  if (reading_fast) {
    const bool climbed_away = *agl_m > leave_above_agl_m;
    const bool taxiing = on_ground && gs_mps < leave_below_gs_mps;
    return !(climbed_away || taxiing);
  }
  const bool low = *agl_m < enter_below_agl_m;
  const bool rolling_or_flying = !on_ground || gs_mps > enter_above_gs_mps;
  return low && rolling_or_flying;
}

}  // namespace pelmora::xplane
