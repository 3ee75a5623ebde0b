// Short track point sequences for the site tests: a ground point at the departure,
// a straight flight, and a ground point at the arrival.
#pragma once

#include <cstdint>
#include <vector>

#include "core/json.hpp"
#include "request_bodies.hpp"
#include "site_data.hpp"

namespace pelmora::airline_site::testing {

inline TrackPoint ground_point(std::int64_t t, double lat, double lon, const char* phase = "taxi") {
  TrackPoint p;
  p.t = t;
  p.lat = lat;
  p.lon = lon;
  p.phase = phase;
  p.on_ground = true;
  return p;
}

inline TrackPoint air_point(std::int64_t t, double lat, double lon) {
  TrackPoint p = ground_point(t, lat, lon, "cruise");
  p.alt_ft = 20000;
  p.gs_kts = 420;
  p.ias_kts = 250;
  p.on_ground = false;
  return p;
}

// Ground at `from`, `legs` - 1 airborne points evenly between, ground at `to`.
inline std::vector<TrackPoint> straight_flight(const Airport& from, const Airport& to, int legs,
                                               std::int64_t t0 = 1'700'000'000) {
  std::vector<TrackPoint> track{ground_point(t0, from.lat, from.lon)};
  for (int i = 1; i < legs; ++i) {
    const double f = static_cast<double>(i) / legs;
    track.push_back(
        air_point(t0 + 60 * i, from.lat + f * (to.lat - from.lat), from.lon + f * (to.lon - from.lon)));
  }
  track.push_back(ground_point(t0 + 60 * legs, to.lat, to.lon, "taxi in"));
  return track;
}

inline Json point_json(const TrackPoint& p) {
  return Json{
      {"t", p.t},           {"lat", json_number(p.lat)}, {"lon", json_number(p.lon)}, {"alt_ft", p.alt_ft},
      {"gs_kts", p.gs_kts}, {"ias_kts", p.ias_kts},      {"vs_fpm", p.vs_fpm},        {"hdg", p.hdg},
      {"phase", p.phase},   {"on_ground", p.on_ground}};
}

inline Json points_json(const std::vector<TrackPoint>& points) {
  Json list = Json::array();
  for (const auto& p : points) list.push_back(point_json(p));
  return list;
}

}  // namespace pelmora::airline_site::testing
