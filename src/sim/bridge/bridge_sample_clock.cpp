// Stamping the bridge's samples with the time here.
#include "sim/bridge/bridge_sample_clock.hpp"

#include <algorithm>
#include <cmath>

namespace pelmora::bridge {

StampedTime BridgeSampleClock::stamp(double bridge_t, double arrival_s) {
  if (!std::isfinite(bridge_t) || bridge_t < 0.0 || bridge_t > limits_.latest_s)
    return {SampleTime::OutOfLine};
  if (limits_.max_skew_s && !(std::abs(bridge_t - arrival_s) <= *limits_.max_skew_s))
    return {SampleTime::FarOff};
  const double earliest = std::max(last_stamp_, arrival_s - limits_.lag_s);
  if (!last_ || arrival_s - last_->arrival_s > limits_.fresh_after_s)
    return take(bridge_t, arrival_s, std::max(arrival_s, last_stamp_));
  const double bridge_gap = bridge_t - last_->bridge_t;
  const double arrival_gap = std::max(arrival_s - last_->arrival_s, 0.0);
  if (bridge_gap < -limits_.slack_s || bridge_gap > arrival_gap + limits_.slack_s)
    return {SampleTime::OutOfLine};
  if (bridge_gap <= 0.0) return {SampleTime::Stale};
  // spaced as the bridge spaced them, but never ahead of the arrival
  return take(bridge_t, arrival_s,
              std::min(std::max(arrival_s, last_stamp_), std::max(earliest, last_->stamp + bridge_gap)));
}

StampedTime BridgeSampleClock::take(double bridge_t, double arrival_s, double stamp) {
  last_ = Taken{.bridge_t = bridge_t, .arrival_s = arrival_s, .stamp = stamp};
  last_stamp_ = stamp;
  return {SampleTime::Stamped, stamp};
}

}  // namespace pelmora::bridge
