// Where the samples stopped following from one another and the aircraft came back
// somewhere the flight didn't take it: on the ground without a landing seen, or
// farther away than the time without data let it fly. Such a flight can't be filed
// as flown, so it isn't filed by itself; the pilot files it as it stands (counted
// as slew, with no landing the session didn't see) or cancels it.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// A touchdown needs the aircraft seen in the air this shortly before the wheels
// touch (ten samples at five a second), on the same connection to the simulator.
inline constexpr double approach_gap_s = 2.0;

struct Discontinuity {
  double t = 0.0;      // sample time of the first sample after the gap
  double gap_s = 0.0;  // without data before it
  double lat = 0.0;
  double lon = 0.0;
  // Back on the ground after the last samples showed the aircraft in the air.
  bool no_landing = false;
  // From where the samples stopped; NaN where either position was unreadable.
  double moved_nm = 0.0;
  bool operator==(const Discontinuity&) const = default;
};

// What the pilot is told at once, with the simulator's name:
// "X-Plane came back on the ground at 51.4700° N, 0.4543° W after 62 s without
// data: no landing was seen, so this flight can't be filed as flown." or
// "X-Plane came back 40.0 nm away after 60 s without data: the aircraft was moved,
// so this flight can't be filed as flown."
std::string discontinuity_text(const Discontinuity& d, std::string_view sim_name);

// "51.4700° N, 0.4543° W".
std::string place_text(double lat, double lon);

}  // namespace pelmora
