// The pilot's words for a flight that came back where it wasn't flown.
#include "session/discontinuity.hpp"

#include <cmath>

#include "core/numbers.hpp"

namespace pelmora {

namespace {

std::string degrees(double value, char positive, char negative) {
  return fixed_decimals(std::abs(value), 4) + "° " + (value < 0 ? negative : positive);
}

}  // namespace

std::string place_text(double lat, double lon) {
  return degrees(lat, 'N', 'S') + ", " + degrees(lon, 'E', 'W');
}

std::string discontinuity_text(const Discontinuity& d, std::string_view sim_name) {
  const std::string after =
      " after " + std::to_string(to_i64_clamped(std::round(d.gap_s))) + " s without data: ";
  const std::string name(sim_name);
  if (d.no_landing) {
    return name + " came back on the ground at " + place_text(d.lat, d.lon) + after +
           "no landing was seen, so this flight can't be filed as flown.";
  }
  return name + " came back " + fixed_decimals(d.moved_nm, 1) + " nm away" + after +
         "the aircraft was moved, so this flight can't be filed as flown.";
}

}  // namespace pelmora
