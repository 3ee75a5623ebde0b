// Where a place on Earth lands on the map: Web Mercator centred on the view, the
// centre's longitude wrapping so that any view, across 180° too, is one piece.
#pragma once

#include <imgui.h>

#include <span>
#include <vector>

#include "ui/model/map_track.hpp"

namespace pelmora::ui {

// What the map looks at: its centre in Web Mercator's unit square and the
// world's width in pixels.
struct MapCamera {
  double x = 0.5;
  double y = 0.5;
  double zoom = 1024.0;
  bool operator==(const MapCamera&) const = default;
};

// From a whole world a little wider than the view to about 40 nm across.
inline constexpr double map_max_zoom = 2.0e6;
double map_min_zoom(ImVec2 size);

class MapProjection {
 public:
  MapProjection(MapCamera camera, ImVec2 min, ImVec2 size);

  // The copy of the world nearest the view's centre.
  ImVec2 screen(GeoPoint at) const;
  // A line through `points` in one piece: each step takes the short way round,
  // so a line across 180° goes on past the edge of the world instead of back.
  std::vector<ImVec2> path(std::span<const GeoPoint> points) const;
  GeoPoint geo(ImVec2 at) const;
  // Nautical miles per pixel at the view's centre.
  double nm_per_px() const;

  // Where the world's copy `copy` (0: the one around the centre) puts its unit square's origin.
  ImVec2 world_origin(int copy) const;
  // The copies of the world that reach into the view.
  int first_copy() const;
  int last_copy() const;
  const MapCamera& camera() const { return camera_; }
  ImVec2 min() const { return min_; }
  ImVec2 max() const { return ImVec2(min_.x + size_.x, min_.y + size_.y); }

 private:
  MapCamera camera_;
  ImVec2 min_;
  ImVec2 size_;
};

// The shortest step from `from` to `to` across the unit square's width, -0.5 to 0.5.
double wrapped_step(double from, double to);

// Points along the great circle from `a` to `b`, both ends included.
std::vector<GeoPoint> great_circle(GeoPoint a, GeoPoint b, int segments = 64);

// A camera that shows all of `points` in `size` with `margin` pixels around them.
MapCamera camera_fitting(std::span<const GeoPoint> points, ImVec2 size, float margin);

// Moves `camera` so that the place under `at` stays there at `zoom`.
MapCamera zoomed_about(const MapProjection& projection, ImVec2 at, double zoom);

// The longest round length in nm (1, 2 or 5 times a power of ten) at most `max_nm`.
double round_scale_nm(double max_nm);

}  // namespace pelmora::ui
