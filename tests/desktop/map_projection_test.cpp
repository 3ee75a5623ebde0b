// Where the map puts places: Web Mercator around the view's centre, the short
// way across 180°, latitude held at Mercator's limit near the poles; routes and
// tracks across 180° in one piece; a flight fitted in view; the scale's round lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ui/map_projection.hpp"
#include "ui/mercator.hpp"
#include "ui/model/map_track.hpp"

namespace pelmora::ui {
namespace {

const ImVec2 view_min(100, 50);
const ImVec2 view_size(800, 600);

MapCamera looking_at(double lat, double lon, double zoom = 3600.0) {
  return MapCamera{mercator_x(lon), mercator_y(lat), zoom};
}

TEST(MapProjection, PlacesPointsAroundTheCentreTheShortWayRoundAndHoldsThePoles) {
  // At zoom 3600 the world is 3600 px wide: 10 px to a degree of longitude.
  const struct {
    const char* name;
    GeoPoint centre;
    GeoPoint point;
    ImVec2 screen;
  } cases[] = {
      {"the centre", {0, 0}, {0, 0}, {500, 350}},
      {"east of it", {0, 0}, {0, 30}, {800, 350}},
      {"west of it", {0, 0}, {0, -30}, {200, 350}},
      {"just across 180° going east", {0, 179}, {0, -179}, {520, 350}},
      {"just across 180° going west", {0, -179}, {0, 179}, {480, 350}},
      {"180° W and 180° E are one place", {0, 180}, {0, -180}, {500, 350}},
      {"Mercator's top edge", {0, 0}, {mercator_lat_limit, 0}, {500, 350 - 1800}},
      {"beyond it, held there", {0, 0}, {89.9, 0}, {500, 350 - 1800}},
      {"the south pole, held at the bottom edge", {0, 0}, {-90, 0}, {500, 350 + 1800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MapProjection projection(looking_at(c.centre.lat, c.centre.lon), view_min, view_size);
    const ImVec2 at = projection.screen(c.point);
    EXPECT_NEAR(at.x, c.screen.x, 0.05f);
    EXPECT_NEAR(at.y, c.screen.y, 0.05f);
  }
}

TEST(MapProjection, NorthOfTheEquatorPlacesStretchAsMercatorDoes) {
  const MapProjection projection(looking_at(0, 0), view_min, view_size);
  // 60° N is ln(tan(75°)) / 2π of the world's height above the equator.
  const double expected =
      350 - std::log(std::tan(75.0 * std::numbers::pi / 180.0)) / (2 * std::numbers::pi) * 3600.0;
  EXPECT_NEAR(projection.screen({60, 0}).y, expected, 0.05);
  for (const GeoPoint p : {GeoPoint{51.47, -0.45}, GeoPoint{-33.9, 151.2}, GeoPoint{78.2, 15.5}}) {
    const GeoPoint back = projection.geo(projection.screen(p));
    EXPECT_NEAR(back.lat, p.lat, 1e-3);
    EXPECT_NEAR(back.lon, p.lon, 1e-3);
  }
}

// Los Angeles to Tokyo goes across 180°: every step of the drawn route is short,
// whichever side of 180° the view looks from.
TEST(MapProjection, ARouteAcross180DegreesIsDrawnAsOnePiece) {
  const std::vector<GeoPoint> route = great_circle({33.94, -118.41}, {35.55, 139.78});
  ASSERT_GT(route.size(), 10u);
  for (const GeoPoint centre : {GeoPoint{45, 180}, GeoPoint{45, -150}, GeoPoint{45, 150}, GeoPoint{0, 0}}) {
    SCOPED_TRACE(centre.lon);
    const MapProjection projection(looking_at(centre.lat, centre.lon, 2000.0), view_min, view_size);
    const std::vector<ImVec2> path = projection.path(route);
    ASSERT_EQ(path.size(), route.size());
    for (std::size_t i = 1; i < path.size(); ++i)
      EXPECT_LT(std::abs(path[i].x - path[i - 1].x), 40.0f) << "a jump across the world at " << i;
    EXPECT_GT(path.front().x, path.back().x) << "Tokyo lies west of Los Angeles on the line";
  }
  // The great circle bends north, over the Aleutians.
  double highest = 0;
  for (const GeoPoint& p : route) highest = std::max(highest, p.lat);
  EXPECT_GT(highest, 47.0);
}

TEST(MapProjection, AFlightIsFittedInViewAcross180Degrees) {
  const std::vector<GeoPoint> flight{{52, 170}, {55, -175}, {60, -160}};
  const MapCamera camera = camera_fitting(flight, view_size, 20.0f);
  const MapProjection projection(camera, view_min, view_size);
  for (const ImVec2 at : projection.path(flight)) {
    EXPECT_GE(at.x, view_min.x + 19.0f);
    EXPECT_LE(at.x, view_min.x + view_size.x - 19.0f);
    EXPECT_GE(at.y, view_min.y + 19.0f);
    EXPECT_LE(at.y, view_min.y + view_size.y - 19.0f);
  }
  EXPECT_GT(camera.zoom, 5000.0) << "30° wide, not the long way round the world";
  EXPECT_NEAR(mercator_lon(camera.x), -175.0, 1.0);
}

TEST(MapProjection, ZoomingKeepsThePlaceUnderThePointer) {
  const MapProjection before(looking_at(50, 5), view_min, view_size);
  const ImVec2 pointer(700, 200);
  const GeoPoint under = before.geo(pointer);
  const MapProjection after(zoomed_about(before, pointer, 3600.0 * 1.25), view_min, view_size);
  EXPECT_NEAR(after.screen(under).x, pointer.x, 0.1f);
  EXPECT_NEAR(after.screen(under).y, pointer.y, 0.1f);
}

TEST(MapScale, TheBarIsTheLongestRoundLengthThatFits) {
  const struct {
    double fits;
    double bar;
  } cases[] = {{140, 100}, {250, 200}, {999, 500}, {7.5, 5}, {0.3, 0.2}, {1, 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_scale_nm(c.fits), c.bar) << c.fits;
  EXPECT_EQ(round_scale_nm(0), 0);
  // 60 nm to a degree on the equator; half as many at 60° N.
  EXPECT_NEAR(MapProjection(looking_at(0, 0), view_min, view_size).nm_per_px(), 6.0, 1e-6);
  EXPECT_NEAR(MapProjection(looking_at(60, 0), view_min, view_size).nm_per_px(), 3.0, 1e-6);
}

}  // namespace
}  // namespace pelmora::ui
