// Geometry for the stand-in's scripted flights: positions on the same sphere the
// jump check measures with, a flat frame for planning, and the turn-straight-turn
// path that brings the aircraft from the climb onto the final approach course.
#pragma once

#include <optional>

namespace pelmora::tools {

// 6880.13 nm across, as the jump check and the departure check measure.
inline constexpr double earth_radius_m = 6880.13 / 2.0 * 1852.0;
inline constexpr double metres_per_nm = 1852.0;

struct GeoPoint {
  double lat_deg = 0.0;
  double lon_deg = 0.0;
};

// Metres east and north of a reference point.
struct LocalPoint {
  double east_m = 0.0;
  double north_m = 0.0;
};

// Flat metres around an origin; over the few tens of kilometres of a short hop the
// error stays far below what the planning needs.
class LocalFrame {
 public:
  explicit LocalFrame(GeoPoint origin);
  LocalPoint to_local(GeoPoint point) const;
  GeoPoint to_geo(LocalPoint point) const;

 private:
  GeoPoint origin_;
  double metres_per_deg_lon_;
};

// Heading brought into [0, 360).
double normalize_heading(double deg);

// The point `distance_m` away along `track_deg`; small steps of this integrate a path.
GeoPoint move_along(GeoPoint from, double track_deg, double distance_m);

// `distance_m` away along `track_deg` in the flat frame.
LocalPoint offset(LocalPoint from, double track_deg, double distance_m);

// A turn, a straight line, another turn. Turns are +1 to the right, -1 to the left.
struct TurnStraightTurn {
  double start_heading_deg = 0.0;
  int first_turn = 1;
  double first_turn_deg = 0.0;
  double first_radius_m = 0.0;
  double straight_m = 0.0;
  int second_turn = 1;
  double second_turn_deg = 0.0;
  double second_radius_m = 0.0;

  double length_m() const;
  // Heading after `s` metres along the path; past its end, the final heading.
  double heading_at(double s) const;
};

// The shortest turn-straight-turn path from `from` on `from_heading` to `to` on
// `to_heading`, with the given turn radii; nothing when the two points are too close
// for any of the four shapes.
std::optional<TurnStraightTurn> shortest_turn_straight_turn(LocalPoint from, double from_heading_deg,
                                                            LocalPoint to, double to_heading_deg,
                                                            double first_radius_m, double second_radius_m);

}  // namespace pelmora::tools
