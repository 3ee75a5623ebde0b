// Web Mercator in the unit square: x from 0 at 180° W to 1 at 180° E, y from 0
// at the top (85.05° N) to 1 at the bottom. The map's data are stored this way,
// and the map projects everything else it draws the same way.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmora::ui {

// Where Web Mercator stops: the latitude at which the world is as tall as it is wide.
inline constexpr double mercator_lat_limit = 85.0511287798066;

inline double mercator_x(double lon_deg) {
  return (lon_deg + 180.0) / 360.0;
}

inline double mercator_y(double lat_deg) {
  const double lat = std::clamp(lat_deg, -mercator_lat_limit, mercator_lat_limit) * std::numbers::pi / 180.0;
  return 0.5 - std::log(std::tan(std::numbers::pi / 4.0 + lat / 2.0)) / (2.0 * std::numbers::pi);
}

inline double mercator_lon(double x) {
  return x * 360.0 - 180.0;
}

inline double mercator_lat(double y) {
  return std::atan(std::sinh((0.5 - y) * 2.0 * std::numbers::pi)) * 180.0 / std::numbers::pi;
}

}  // namespace pelmora::ui
