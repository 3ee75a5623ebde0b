// How long the X-Plane link waits before calling X-Plane lost, asking again and
// checking its stop flag.
#pragma once

#include <chrono>

namespace pelmora {

struct XPlaneTimings {
  // no reply for longer than this while connected means X-Plane is gone
  std::chrono::milliseconds silence{3000};
  // while silent the subscription goes out again at this spacing
  std::chrono::milliseconds resubscribe{2000};
  // the longest a receive blocks, so a stop is noticed within this time
  std::chrono::milliseconds receive_timeout{500};
  // X-Plane answers five times a second; twice that rate leaves room for jitter,
  // and anything faster is a flood whose replies only refresh the values. While the
  // touchdown datarefs are read faster, the spacing shrinks in proportion.
  std::chrono::milliseconds min_sample_spacing{100};
  // nothing at all since "Looking for X-Plane at …" for this long: say what to check
  std::chrono::milliseconds silence_hint{10000};
};

}  // namespace pelmora
