// Positions, the planning frame and turn-straight-turn paths.
#include "xplane/route_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelmora::tools {
namespace {

constexpr double to_rad = std::numbers::pi / 180.0;
constexpr double to_deg = 180.0 / std::numbers::pi;

// Unit vector of a heading, and the one to its right.
LocalPoint ahead(double heading_deg) {
  return {std::sin(heading_deg * to_rad), std::cos(heading_deg * to_rad)};
}
LocalPoint right_of(double heading_deg) {
  return {std::cos(heading_deg * to_rad), -std::sin(heading_deg * to_rad)};
}

// How far a turn in direction `turn` goes from one heading to the other, in [0, 360).
double turn_angle(int turn, double from_deg, double to_deg_) {
  const double angle = normalize_heading(turn * (to_deg_ - from_deg));
  return angle > 360.0 - 1e-9 ? 0.0 : angle;
}

std::optional<TurnStraightTurn> path_with_turns(LocalPoint from, double from_heading, LocalPoint to,
                                                double to_heading, int first, int second, double r1,
                                                double r2) {
  const LocalPoint n1 = right_of(from_heading);
  const LocalPoint n2 = right_of(to_heading);
  const LocalPoint c1{from.east_m + first * r1 * n1.east_m, from.north_m + first * r1 * n1.north_m};
  const LocalPoint c2{to.east_m + second * r2 * n2.east_m, to.north_m + second * r2 * n2.north_m};
  const double ve = c2.east_m - c1.east_m;
  const double vn = c2.north_m - c1.north_m;
  // the tangent leaves circle one and reaches circle two; its sideways offset is k
  const double k = second * r2 - first * r1;
  const double d2 = ve * ve + vn * vn;
  if (d2 < k * k) return std::nullopt;
  const double straight = std::sqrt(d2 - k * k);
  const double tangent = normalize_heading(std::atan2(ve, vn) * to_deg - std::atan2(k, straight) * to_deg);
  return TurnStraightTurn{
      .start_heading_deg = normalize_heading(from_heading),
      .first_turn = first,
      .first_turn_deg = turn_angle(first, from_heading, tangent),
      .first_radius_m = r1,
      .straight_m = straight,
      .second_turn = second,
      .second_turn_deg = turn_angle(second, tangent, to_heading),
      .second_radius_m = r2,
  };
}

}  // namespace

LocalFrame::LocalFrame(GeoPoint origin)
    : origin_(origin), metres_per_deg_lon_(earth_radius_m * to_rad * std::cos(origin.lat_deg * to_rad)) {}

LocalPoint LocalFrame::to_local(GeoPoint point) const {
  return {(point.lon_deg - origin_.lon_deg) * metres_per_deg_lon_,
          (point.lat_deg - origin_.lat_deg) * earth_radius_m * to_rad};
}

GeoPoint LocalFrame::to_geo(LocalPoint point) const {
  return {origin_.lat_deg + point.north_m / (earth_radius_m * to_rad),
          origin_.lon_deg + point.east_m / metres_per_deg_lon_};
}

double normalize_heading(double deg) {
  const double wrapped = std::fmod(deg, 360.0);
  return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

GeoPoint move_along(GeoPoint from, double track_deg, double distance_m) {
  const double north = distance_m * std::cos(track_deg * to_rad);
  const double east = distance_m * std::sin(track_deg * to_rad);
  const double lat = from.lat_deg + north / earth_radius_m * to_deg;
  const double mid_lat = (from.lat_deg + lat) / 2.0;
  return {lat, from.lon_deg + east / (earth_radius_m * std::cos(mid_lat * to_rad)) * to_deg};
}

LocalPoint offset(LocalPoint from, double track_deg, double distance_m) {
  const LocalPoint u = ahead(track_deg);
  return {from.east_m + distance_m * u.east_m, from.north_m + distance_m * u.north_m};
}

double TurnStraightTurn::length_m() const {
  return first_radius_m * first_turn_deg * to_rad + straight_m + second_radius_m * second_turn_deg * to_rad;
}

double TurnStraightTurn::heading_at(double s) const {
  const double first_arc = first_radius_m * first_turn_deg * to_rad;
  if (s <= first_arc) return normalize_heading(start_heading_deg + first_turn * s / first_radius_m * to_deg);
  const double tangent = normalize_heading(start_heading_deg + first_turn * first_turn_deg);
  if (s <= first_arc + straight_m) return tangent;
  const double into_second = std::min(s - first_arc - straight_m, second_radius_m * second_turn_deg * to_rad);
  return normalize_heading(tangent + second_turn * into_second / second_radius_m * to_deg);
}

std::optional<TurnStraightTurn> shortest_turn_straight_turn(LocalPoint from, double from_heading_deg,
                                                            LocalPoint to, double to_heading_deg,
                                                            double first_radius_m, double second_radius_m) {
  std::optional<TurnStraightTurn> best;
  for (const int first : {1, -1}) {
    for (const int second : {1, -1}) {
      auto path = path_with_turns(from, from_heading_deg, to, to_heading_deg, first, second, first_radius_m,
                                  second_radius_m);
      if (path && (!best || path->length_m() < best->length_m())) best = path;
    }
  }
  return best;
}

}  // namespace pelmora::tools
