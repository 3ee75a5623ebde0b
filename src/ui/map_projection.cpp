#include "ui/map_projection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/mercator.hpp"

namespace pelmora::ui {

namespace {

// Nautical miles around the equator: 60 to the degree.
constexpr double equator_nm = 21600.0;
constexpr double to_rad = std::numbers::pi / 180.0;

struct Vec3 {
  double x, y, z;
};

Vec3 unit_vector(GeoPoint p) {
  const double lat = p.lat * to_rad;
  const double lon = p.lon * to_rad;
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

GeoPoint geo_of(Vec3 v) {
  return {std::atan2(v.z, std::hypot(v.x, v.y)) / to_rad, std::atan2(v.y, v.x) / to_rad};
}

}  // namespace

double map_min_zoom(ImVec2 size) {
  return std::max(256.0, static_cast<double>(size.x) * 1.05);
}

double wrapped_step(double from, double to) {
  const double d = to - from;
  return d - std::round(d);
}

MapProjection::MapProjection(MapCamera camera, ImVec2 min, ImVec2 size)
    : camera_(camera), min_(min), size_(size) {}

ImVec2 MapProjection::screen(GeoPoint at) const {
  const double dx = wrapped_step(camera_.x, mercator_x(at.lon));
  const double dy = mercator_y(at.lat) - camera_.y;
  return ImVec2(static_cast<float>(min_.x + size_.x * 0.5 + dx * camera_.zoom),
                static_cast<float>(min_.y + size_.y * 0.5 + dy * camera_.zoom));
}

std::vector<ImVec2> MapProjection::path(std::span<const GeoPoint> points) const {
  std::vector<ImVec2> out;
  out.reserve(points.size());
  double x = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double mx = mercator_x(points[i].lon);
    x = i == 0 ? camera_.x + wrapped_step(camera_.x, mx) : x + wrapped_step(x, mx);
    const double dy = mercator_y(points[i].lat) - camera_.y;
    out.emplace_back(static_cast<float>(min_.x + size_.x * 0.5 + (x - camera_.x) * camera_.zoom),
                     static_cast<float>(min_.y + size_.y * 0.5 + dy * camera_.zoom));
  }
  return out;
}

GeoPoint MapProjection::geo(ImVec2 at) const {
  const double x = camera_.x + (at.x - min_.x - size_.x * 0.5) / camera_.zoom;
  const double y = camera_.y + (at.y - min_.y - size_.y * 0.5) / camera_.zoom;
  const double lon = mercator_lon(x - std::floor(x));
  return {mercator_lat(std::clamp(y, 0.0, 1.0)), lon};
}

double MapProjection::nm_per_px() const {
  return equator_nm * std::cos(mercator_lat(camera_.y) * to_rad) / camera_.zoom;
}

ImVec2 MapProjection::world_origin(int copy) const {
  return ImVec2(static_cast<float>(min_.x + size_.x * 0.5 + (copy - camera_.x) * camera_.zoom),
                static_cast<float>(min_.y + size_.y * 0.5 - camera_.y * camera_.zoom));
}

int MapProjection::first_copy() const {
  return static_cast<int>(std::floor(camera_.x - size_.x * 0.5 / camera_.zoom));
}

int MapProjection::last_copy() const {
  return static_cast<int>(std::floor(camera_.x + size_.x * 0.5 / camera_.zoom));
}

std::vector<GeoPoint> great_circle(GeoPoint a, GeoPoint b, int segments) {
  const Vec3 u = unit_vector(a);
  const Vec3 v = unit_vector(b);
  const double dot = std::clamp(u.x * v.x + u.y * v.y + u.z * v.z, -1.0, 1.0);
  const double angle = std::acos(dot);
  std::vector<GeoPoint> points;
  // Antipodes have no one great circle between them; such a route isn't drawn round.
  if (angle < 1e-9 || std::abs(angle - std::numbers::pi) < 1e-6) return {a, b};
  for (int i = 0; i <= segments; ++i) {
    const double f = static_cast<double>(i) / segments;
    const double wa = std::sin((1.0 - f) * angle) / std::sin(angle);
    const double wb = std::sin(f * angle) / std::sin(angle);
    points.push_back(geo_of({wa * u.x + wb * v.x, wa * u.y + wb * v.y, wa * u.z + wb * v.z}));
  }
  points.front() = a;
  points.back() = b;
  return points;
}

MapCamera camera_fitting(std::span<const GeoPoint> points, ImVec2 size, float margin) {
  MapCamera camera;
  if (points.empty()) return camera;
  double x = mercator_x(points.front().lon);
  double min_x = x;
  double max_x = x;
  double min_y = mercator_y(points.front().lat);
  double max_y = min_y;
  for (const GeoPoint& p : points) {
    x += wrapped_step(x, mercator_x(p.lon));
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, mercator_y(p.lat));
    max_y = std::max(max_y, mercator_y(p.lat));
  }
  const double cx = (min_x + max_x) * 0.5;
  camera.x = cx - std::floor(cx);
  camera.y = (min_y + max_y) * 0.5;
  const double w = std::max(1.0, size.x - 2.0 * margin);
  const double h = std::max(1.0, size.y - 2.0 * margin);
  const double fit = std::min(w / std::max(max_x - min_x, 1e-9), h / std::max(max_y - min_y, 1e-9));
  camera.zoom = std::clamp(fit, map_min_zoom(size), map_max_zoom);
  return camera;
}

MapCamera zoomed_about(const MapProjection& projection, ImVec2 at, double zoom) {
  MapCamera camera = projection.camera();
  const ImVec2 centre((projection.min().x + projection.max().x) * 0.5f,
                      (projection.min().y + projection.max().y) * 0.5f);
  const double ux = camera.x + (at.x - centre.x) / camera.zoom;
  const double uy = camera.y + (at.y - centre.y) / camera.zoom;
  camera.x = ux - (at.x - centre.x) / zoom;
  camera.y = std::clamp(uy - (at.y - centre.y) / zoom, 0.0, 1.0);
  camera.x -= std::floor(camera.x);
  camera.zoom = zoom;
  return camera;
}

double round_scale_nm(double max_nm) {
  if (!(max_nm > 0.0)) return 0.0;
  const double power = std::pow(10.0, std::floor(std::log10(max_nm)));
  for (const double step : {5.0, 2.0, 1.0})
    if (step * power <= max_nm) return step * power;
  return power;
}

}  // namespace pelmora::ui
