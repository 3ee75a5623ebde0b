// A stretch of a flight during which Pelmora wasn't running: from the last sample
// the journal kept to the first one after the flight was resumed. The simulator
// flew on meanwhile, and nothing of it was seen.
#pragma once

namespace pelmora {

struct Downtime {
  double from = 0.0;  // sample time, seconds since the epoch
  double to = 0.0;
  bool operator==(const Downtime&) const = default;
};

}  // namespace pelmora
