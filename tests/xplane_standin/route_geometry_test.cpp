// The turn-straight-turn path really arrives where and how it was asked to.
#include "xplane/route_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "core/geo.hpp"

namespace pelmora::tools {
namespace {

double heading_error(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(RouteGeometryTest, TurnStraightTurnEndsAtTheTargetOnItsHeading) {
  struct Case {
    std::string_view name;
    LocalPoint from;
    double from_heading;
    LocalPoint to;
    double to_heading;
    double radius_m;
  };
  const Case cases[] = {
      {"ahead, same heading", {0, 0}, 0, {0, 10000}, 0, 1000},
      {"off to the side, same heading", {0, 0}, 0, {3000, 10000}, 0, 1000},
      {"right turn, then left", {0, 0}, 270, {-2000, 8000}, 72, 1300},
      {"behind, coming back", {0, 0}, 90, {-1000, 500}, 270, 800},
      {"close, needs a loop", {0, 0}, 0, {200, 300}, 180, 1500},
      {"radii differ", {500, -200}, 45, {-4000, 6000}, 300, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = shortest_turn_straight_turn(c.from, c.from_heading, c.to, c.to_heading, c.radius_m,
                                                  c.name == "radii differ" ? 1500.0 : c.radius_m);
    ASSERT_TRUE(path);
    LocalPoint at = c.from;
    constexpr double step_m = 1.0;
    for (double s = 0.0; s < path->length_m(); s += step_m) {
      const double ds = std::min(step_m, path->length_m() - s);
      at = offset(at, path->heading_at(s + ds / 2.0), ds);
    }
    EXPECT_NEAR(at.east_m, c.to.east_m, 1.0);
    EXPECT_NEAR(at.north_m, c.to.north_m, 1.0);
    EXPECT_LT(heading_error(path->heading_at(path->length_m()), c.to_heading), 1e-6);
    EXPECT_LT(heading_error(path->heading_at(0.0), c.from_heading), 1e-6);
    // no shorter than the straight line, and never the long way round twice
    EXPECT_GE(path->length_m() + 1e-6,
              std::hypot(c.to.east_m - c.from.east_m, c.to.north_m - c.from.north_m));
    EXPECT_LT(path->first_turn_deg, 360.0);
    EXPECT_LT(path->second_turn_deg, 360.0);
  }
}

TEST(RouteGeometryTest, MovingAlongAgreesWithTheDistanceTheChecksMeasure) {
  const GeoPoint start{51.47, -0.45};
  for (const double track : {0.0, 72.0, 135.0, 270.0}) {
    SCOPED_TRACE(track);
    const GeoPoint end = move_along(start, track, 1852.0);
    EXPECT_NEAR(great_circle_nm(start.lat_deg, start.lon_deg, end.lat_deg, end.lon_deg), 1.0, 1e-4);
  }
  const LocalFrame frame(start);
  const GeoPoint back = frame.to_geo(frame.to_local({51.55, -0.42}));
  EXPECT_NEAR(back.lat_deg, 51.55, 1e-9);
  EXPECT_NEAR(back.lon_deg, -0.42, 1e-9);
  EXPECT_DOUBLE_EQ(normalize_heading(-90.0), 270.0);
  EXPECT_DOUBLE_EQ(normalize_heading(720.0), 0.0);
}

}  // namespace
}  // namespace pelmora::tools
