// Great-circle distance.
#include "core/geo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pelmora {

double great_circle_nm(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) {
  constexpr double earth_diameter_nm = 6880.13;
  constexpr double to_rad = std::numbers::pi / 180.0;
  const double lat1 = lat1_deg * to_rad;
  const double lat2 = lat2_deg * to_rad;
  const double half_dlat = (lat2 - lat1) / 2.0;
  const double half_dlon = (lon2_deg - lon1_deg) * to_rad / 2.0;
  const double h = std::sin(half_dlat) * std::sin(half_dlat) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(half_dlon) * std::sin(half_dlon);
  // An unreadable position is an unknown distance, not the far side of the earth.
  if (std::isnan(h)) return std::numeric_limits<double>::quiet_NaN();
  return earth_diameter_nm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace pelmora
