// Time stamps for the bridge's samples. A sample is stamped with this computer's
// own clock at its arrival, so a recording sent faster than it was flown can't
// shorten a flight, and a far-off time from the bridge never reaches the flight.
// The bridge's `t` only orders its samples and spaces those that arrive bunched
// together (a network that held them back), never ahead of the clock here.
#pragma once

#include <optional>

namespace pelmora::bridge {

struct SampleClockLimits {
  // how far the bridge's clock may run ahead of or behind the one here between
  // two samples before its time is out of line (rounding, clocks set by the network)
  double slack_s = 2.0;
  // the most a stamp lags the arrival, so a bridge whose clock runs slow is still
  // stamped with the time here
  double lag_s = 1.0;
  // after this long with no sample taken, the bridge's clock is taken afresh (it
  // was set anew, or the bridge was away)
  double fresh_after_s = 3.0;
  // UNIX seconds far beyond any real clock (the year 5138)
  double latest_s = 1e11;
  // how far the bridge's clock may be from the one here at all; unchecked without
  // (a bridge on this computer shares its clock, and nothing here trusts it)
  std::optional<double> max_skew_s = std::nullopt;
};

// FarOff: the bridge's clock is further from this computer's than max_skew_s.
enum class SampleTime { Stamped, Stale, OutOfLine, FarOff };

struct StampedTime {
  SampleTime verdict = SampleTime::Stamped;
  double t = 0.0;  // the stamp, when Stamped
};

class BridgeSampleClock {
 public:
  explicit BridgeSampleClock(SampleClockLimits limits = {}) : limits_(limits) {}

  // A new run of the bridge: its clock has nothing to do with the last one's.
  void new_run() { last_.reset(); }

  // The stamp of a sample the bridge stamped `bridge_t`, arriving at `arrival_s`
  // on this computer's (monotonic) clock: Stale for one older than the last
  // taken (a datagram overtaken on the way, dropped), OutOfLine for a time no
  // clock gives (negative, far in the future, a jump beyond the slack), FarOff
  // for one too far from the arrival.
  StampedTime stamp(double bridge_t, double arrival_s);

 private:
  struct Taken {
    double bridge_t;
    double arrival_s;
    double stamp;
  };
  StampedTime take(double bridge_t, double arrival_s, double stamp);

  SampleClockLimits limits_;
  std::optional<Taken> last_;
  double last_stamp_ = 0.0;  // kept across runs, so stamps never go back
};

}  // namespace pelmora::bridge
