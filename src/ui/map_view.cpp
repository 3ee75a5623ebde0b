#include "ui/map_view.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "core/numbers.hpp"
#include "ui/layout_probe.hpp"
#include "ui/map_labels.hpp"
#include "ui/mercator.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"

namespace pelmora::ui {

namespace {

// Below this world width (at the equator; Mercator stretches it towards the poles)
// the 1:110m outlines are as fine as the pixels; above it the 1:50m ones show.
constexpr double detailed_from_zoom = 4000.0;
// A point of a coast or border closer than this to the last one kept adds nothing.
constexpr float thin_px = 0.8f;
// A draw list with 16-bit corners and no vertex offsets can take this many vertices.
constexpr unsigned max_vertices = 65535;
// Each wheel step zooms by this much.
constexpr double wheel_zoom = 1.25;

struct MapColours {
  ImU32 sea, land, coast, border, route, label_bg, label, aircraft, aircraft_edge, touchdown;
};

MapColours colours() {
  if (style_is_dark()) {
    return {IM_COL32(20, 33, 50, 255),    IM_COL32(50, 56, 60, 255),    IM_COL32(92, 104, 112, 255),
            IM_COL32(88, 92, 100, 255),   IM_COL32(235, 235, 240, 200), IM_COL32(15, 18, 24, 210),
            IM_COL32(240, 240, 245, 255), IM_COL32(255, 214, 10, 255),  IM_COL32(20, 20, 20, 255),
            IM_COL32(255, 110, 80, 255)};
  }
  return {IM_COL32(196, 218, 236, 255), IM_COL32(240, 236, 226, 255), IM_COL32(150, 160, 165, 255),
          IM_COL32(178, 168, 160, 255), IM_COL32(40, 40, 60, 200),    IM_COL32(255, 255, 255, 215),
          IM_COL32(20, 20, 30, 255),    IM_COL32(230, 30, 30, 255),   IM_COL32(255, 255, 255, 255),
          IM_COL32(200, 40, 0, 255)};
}

// The track's colour in each phase: on the ground grey, then the flight's stages.
ImU32 phase_colour(std::string_view phase) {
  const bool dark = style_is_dark();
  if (phase == "takeoff") return dark ? IM_COL32(255, 170, 60, 255) : IM_COL32(220, 120, 0, 255);
  if (phase == "climb") return dark ? IM_COL32(90, 220, 120, 255) : IM_COL32(20, 150, 60, 255);
  if (phase == "cruise") return dark ? IM_COL32(110, 170, 255, 255) : IM_COL32(20, 90, 200, 255);
  if (phase == "descent") return dark ? IM_COL32(200, 130, 255, 255) : IM_COL32(130, 50, 190, 255);
  if (phase == "landed") return dark ? IM_COL32(255, 110, 80, 255) : IM_COL32(200, 40, 0, 255);
  return dark ? IM_COL32(170, 170, 175, 255) : IM_COL32(110, 110, 120, 255);
}

bool overlaps(const MapBox& box, ImVec2 origin, float scale, const ImVec2& min, const ImVec2& max) {
  return origin.x + box.max_x * scale >= min.x && origin.x + box.min_x * scale <= max.x &&
         origin.y + box.max_y * scale >= min.y && origin.y + box.min_y * scale <= max.y;
}

// One coast ring or border, thinned at `zoom`, appended to `cache`.
void add_run(MapLineCache& cache, std::vector<MapLineCache::Run>& runs, std::span<const float> xy,
             MapSpan span, bool closed) {
  if (span.count < 2) return;
  MapLineCache::Run run{static_cast<std::uint32_t>(cache.points.size()), 0,
                        MapBox{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
  const auto zoom = static_cast<float>(cache.zoom);
  const auto keep = [&](ImVec2 p) {
    cache.points.push_back(p);
    run.box.min_x = std::min(run.box.min_x, p.x);
    run.box.max_x = std::max(run.box.max_x, p.x);
    run.box.min_y = std::min(run.box.min_y, p.y);
    run.box.max_y = std::max(run.box.max_y, p.y);
  };
  for (std::uint32_t i = 0; i < span.count; ++i) {
    const std::size_t v = span.first + i;
    const ImVec2 p(xy[2 * v] * zoom, xy[2 * v + 1] * zoom);
    const bool last = i + 1 == span.count;
    if (i > 0 && !last) {
      const ImVec2 q = cache.points.back();
      if (std::abs(p.x - q.x) < thin_px && std::abs(p.y - q.y) < thin_px) continue;
    }
    keep(p);
  }
  if (closed) keep(cache.points[run.first]);
  run.count = static_cast<std::uint32_t>(cache.points.size()) - run.first;
  if (run.count >= 2)
    runs.push_back(run);
  else
    cache.points.resize(run.first);
}

void build_lines(MapLineCache& cache, const MapLevel& level, double zoom) {
  cache = MapLineCache{};
  cache.level = &level;
  cache.zoom = zoom;
  for (const MapSpan& ring : level.rings) add_run(cache, cache.coast, level.land_xy, ring, true);
  for (const MapSpan& border : level.borders) add_run(cache, cache.borders, level.border_xy, border, false);
  cache.points.shrink_to_fit();
}

bool room_for(const ImDrawList& draw, unsigned vertices) {
  return (draw.Flags & ImDrawListFlags_AllowVtxOffset) || draw._VtxCurrentIdx + vertices < max_vertices;
}

void draw_land(ImDrawList& draw, const MapProjection& projection, const MapLevel& level, ImU32 colour) {
  const auto zoom = static_cast<float>(projection.camera().zoom);
  const ImVec2 uv = draw._Data->TexUvWhitePixel;
  // Lines that run on past 180° reach into the view from the copy beside it.
  for (int copy = projection.first_copy() - 1; copy <= projection.last_copy() + 1; ++copy) {
    const ImVec2 origin = projection.world_origin(copy);
    for (const LandPolygon& polygon : level.polygons) {
      if (polygon.indices.count == 0 ||
          !overlaps(polygon.box, origin, zoom, projection.min(), projection.max()))
        continue;
      if (!room_for(draw, polygon.vertices.count)) continue;
      draw.PrimReserve(static_cast<int>(polygon.indices.count), static_cast<int>(polygon.vertices.count));
      const auto base = static_cast<ImDrawIdx>(draw._VtxCurrentIdx);
      ImDrawVert* v = draw._VtxWritePtr;
      const float* xy = level.land_xy.data() + 2 * polygon.vertices.first;
      for (std::uint32_t i = 0; i < polygon.vertices.count; ++i, ++v) {
        v->pos = ImVec2(origin.x + xy[2 * i] * zoom, origin.y + xy[2 * i + 1] * zoom);
        v->uv = uv;
        v->col = colour;
      }
      ImDrawIdx* idx = draw._IdxWritePtr;
      const std::uint16_t* corners = level.indices.data() + polygon.indices.first;
      for (std::uint32_t i = 0; i < polygon.indices.count; ++i)
        idx[i] = static_cast<ImDrawIdx>(base + corners[i]);
      draw._VtxWritePtr = v;
      draw._IdxWritePtr = idx + polygon.indices.count;
      draw._VtxCurrentIdx += polygon.vertices.count;
    }
  }
}

void draw_lines(ImDrawList& draw, const MapProjection& projection, const MapLineCache& cache,
                const std::vector<MapLineCache::Run>& runs, ImU32 colour, float thickness) {
  static std::vector<ImVec2> moved;
  // Lines that run on past 180° reach into the view from the copy beside it.
  for (int copy = projection.first_copy() - 1; copy <= projection.last_copy() + 1; ++copy) {
    const ImVec2 origin = projection.world_origin(copy);
    for (const MapLineCache::Run& run : runs) {
      if (!overlaps(run.box, origin, 1.0f, projection.min(), projection.max())) continue;
      if (!room_for(draw, run.count * 4)) continue;
      moved.resize(run.count);
      for (std::uint32_t i = 0; i < run.count; ++i) {
        const ImVec2 p = cache.points[run.first + i];
        moved[i] = ImVec2(origin.x + p.x, origin.y + p.y);
      }
      draw.AddPolyline(moved.data(), static_cast<int>(run.count), colour, ImDrawFlags_None, thickness);
    }
  }
}

// A line across the world is drawn once around the centre and once a world to
// either side, so the part past the edge of the world shows where the world repeats.
// The shifts of a path by none or one world to either side at which some of it
// lies within the map.
std::vector<float> shifts_in_view(const MapProjection& projection, const std::vector<ImVec2>& points) {
  const auto world = static_cast<float>(projection.camera().zoom);
  const auto [left, right] = std::ranges::minmax_element(points, {}, &ImVec2::x);
  std::vector<float> shifts;
  for (const float shift : {0.0f, -world, world}) {
    if (right->x + shift >= projection.min().x && left->x + shift <= projection.max().x)
      shifts.push_back(shift);
  }
  return shifts;
}

void draw_path(ImDrawList& draw, const MapProjection& projection, std::vector<ImVec2> points, ImU32 colour,
               float thickness) {
  if (points.size() < 2) return;
  for (const float shift : shifts_in_view(projection, points)) {
    std::vector<ImVec2> moved(points);
    for (ImVec2& p : moved) p.x += shift;
    draw.AddPolyline(moved.data(), static_cast<int>(moved.size()), colour, ImDrawFlags_None, thickness);
  }
}

// The same, in dashes: `dash` of line, then as much of a gap, along the whole path.
void draw_dashed_path(ImDrawList& draw, const MapProjection& projection, const std::vector<ImVec2>& points,
                      ImU32 colour, float thickness, float dash) {
  if (points.size() < 2) return;
  for (const float shift : shifts_in_view(projection, points)) {
    // Where in the pattern of dash and gap the next segment starts.
    float phase = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const ImVec2 a(points[i - 1].x + shift, points[i - 1].y);
      const ImVec2 b(points[i].x + shift, points[i].y);
      const float length = std::hypot(b.x - a.x, b.y - a.y);
      if (!(length > 0.0f) || !std::isfinite(length)) continue;
      const float ux = (b.x - a.x) / length;
      const float uy = (b.y - a.y) / length;
      // A leg far beyond the view is skipped whole rather than cut into dashes.
      const bool seen = std::max(a.x, b.x) >= projection.min().x &&
                        std::min(a.x, b.x) <= projection.max().x &&
                        std::max(a.y, b.y) >= projection.min().y && std::min(a.y, b.y) <= projection.max().y;
      float along = 0.0f;
      while (seen && along < length && room_for(draw, 8)) {
        const bool on = phase < dash;
        const float step = std::min(length - along, (on ? dash : 2 * dash) - phase);
        if (on) {
          draw.AddLine(ImVec2(a.x + ux * along, a.y + uy * along),
                       ImVec2(a.x + ux * (along + step), a.y + uy * (along + step)), colour, thickness);
        }
        along += step;
        phase = std::fmod(phase + step, 2 * dash);
      }
      if (!seen) phase = std::fmod(phase + length, 2 * dash);
    }
  }
}

ImVec2 label_extent(std::string_view text, ImFont* font) {
  const float size = font ? font->FontSize : ImGui::GetFontSize();
  return font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
              : ImGui::CalcTextSize(text.data(), text.data() + text.size());
}

// The box a code takes with its padding.
ImVec2 label_size(std::string_view text, ImFont* font) {
  const ImVec2 extent = label_extent(text, font);
  const float pad = dp(3.0f);
  return ImVec2(extent.x + 2 * pad, extent.y + pad);
}

void draw_label(ImDrawList& draw, const LabelBox& box, std::string_view text, const MapColours& c,
                ImFont* font) {
  const float size = font ? font->FontSize : ImGui::GetFontSize();
  const float pad = dp(3.0f);
  draw.AddRectFilled(box.min, box.max, c.label_bg, dp(3.0f));
  draw.AddText(font, size, ImVec2(box.min.x + pad, box.min.y + pad * 0.5f), c.label, text.data(),
               text.data() + text.size());
  report_layout(LaidOutKind::Map, text, box.min, box.max);
}

void draw_airport_dot(ImDrawList& draw, ImVec2 at, const MapColours& c) {
  draw.AddCircleFilled(at, dp(4.5f), c.label_bg);
  draw.AddCircleFilled(at, dp(3.0f), c.route);
}

// From the arrow's middle to its tip, and the width of its edge.
constexpr float aircraft_length = 11.0f;
constexpr float aircraft_edge_width = 1.5f;

// The half-size of the aircraft's arrow, whichever way it points.
float aircraft_half() {
  return dp(aircraft_length + aircraft_edge_width);
}

// The alternate as a ring, so it reads apart from where the flight goes.
void draw_alternate_ring(ImDrawList& draw, ImVec2 at, const MapColours& c) {
  draw.AddCircle(at, dp(4.5f), c.label_bg, 0, dp(3.0f));
  draw.AddCircle(at, dp(4.0f), c.route, 0, dp(1.5f));
}

// The airports' dots (the alternate's ring), then their codes, each placed clear of
// the aircraft, of the dots and of the code placed before it; the alternate's last.
void draw_airports(ImDrawList& draw, const MapProjection& projection, const MapScene& scene,
                   const MapColours& c, const UiFonts& fonts) {
  struct Shown {
    const MapAirport* airport;
    ImVec2 at;
    bool alternate;
  };
  std::vector<Shown> airports;
  for (const auto* airport : {&scene.departure, &scene.arrival})
    if (*airport) airports.push_back({&**airport, projection.screen((*airport)->at), false});
  if (scene.alternate) airports.push_back({&*scene.alternate, projection.screen(scene.alternate->at), true});
  std::vector<LabelBox> taken;
  if (scene.track && scene.track->aircraft)
    taken.push_back(box_around(projection.screen(*scene.track->aircraft), aircraft_half()));
  for (const Shown& shown : airports) {
    if (shown.alternate) {
      draw_alternate_ring(draw, shown.at, c);
    } else {
      draw_airport_dot(draw, shown.at, c);
    }
    taken.push_back(box_around(shown.at, dp(4.5f)));
  }
  const LabelBox bounds{projection.min(), projection.max()};
  for (const Shown& shown : airports) {
    if (shown.airport->code.empty()) continue;
    const std::string text = shown.alternate ? shown.airport->code + " altn" : shown.airport->code;
    const LabelBox box = place_label(shown.at, label_size(text, fonts.bold), bounds, taken);
    draw_label(draw, box, text, c, fonts.bold);
    taken.push_back(box);
  }
}

void draw_track(ImDrawList& draw, const MapProjection& projection, const MapTrack& track) {
  std::vector<GeoPoint> points = track.points;
  if (track.aircraft) points.push_back(*track.aircraft);
  const std::vector<ImVec2> screen = projection.path(points);
  for (std::size_t leg = 0; leg < track.legs.size(); ++leg) {
    const std::size_t first = track.legs[leg].first;
    // Each leg runs on to the next one's first point, so the line has no gaps.
    const std::size_t end = leg + 1 < track.legs.size() ? track.legs[leg + 1].first + 1 : screen.size();
    if (first >= screen.size() || end <= first + 1) continue;
    draw_path(draw, projection, std::vector<ImVec2>(screen.begin() + first, screen.begin() + end),
              phase_colour(track.legs[leg].phase), dp(2.5f));
  }
}

void draw_touchdown(ImDrawList& draw, const MapProjection& projection, GeoPoint at, const MapColours& c) {
  const ImVec2 p = projection.screen(at);
  const float r = dp(5.0f);
  draw.AddCircle(p, r + dp(1.0f), c.label_bg, 0, dp(3.0f));
  draw.AddCircle(p, r, c.touchdown, 0, dp(2.0f));
  draw.AddLine(ImVec2(p.x - r * 0.6f, p.y - r * 0.6f), ImVec2(p.x + r * 0.6f, p.y + r * 0.6f), c.touchdown,
               dp(1.5f));
  draw.AddLine(ImVec2(p.x - r * 0.6f, p.y + r * 0.6f), ImVec2(p.x + r * 0.6f, p.y - r * 0.6f), c.touchdown,
               dp(1.5f));
}

// An arrowhead pointing along the true heading: Mercator keeps angles, so north is up everywhere.
void draw_aircraft(ImDrawList& draw, const MapProjection& projection, GeoPoint at, double heading_deg,
                   const MapColours& c) {
  const ImVec2 p = projection.screen(at);
  const double h = heading_deg * std::numbers::pi / 180.0;
  const auto fwd = ImVec2(static_cast<float>(std::sin(h)), static_cast<float>(-std::cos(h)));
  const ImVec2 side(-fwd.y, fwd.x);
  const float len = dp(aircraft_length);
  const auto point = [&](float f, float s) {
    return ImVec2(p.x + fwd.x * f * len + side.x * s * len, p.y + fwd.y * f * len + side.y * s * len);
  };
  const std::array<ImVec2, 4> shape{point(1.0f, 0.0f), point(-0.7f, 0.65f), point(-0.35f, 0.0f),
                                    point(-0.7f, -0.65f)};
  draw.AddTriangleFilled(shape[0], shape[1], shape[2], c.aircraft);
  draw.AddTriangleFilled(shape[0], shape[2], shape[3], c.aircraft);
  draw.AddPolyline(shape.data(), 4, c.aircraft_edge, ImDrawFlags_Closed, dp(aircraft_edge_width));
  report_layout(LaidOutKind::Map, "aircraft", p, p);
}

void draw_scale_bar(ImDrawList& draw, const MapProjection& projection, const MapColours& c,
                    const UiFonts& fonts) {
  const double nm_per_px = projection.nm_per_px();
  const float longest = std::min(dp(140.0f), (projection.max().x - projection.min().x) * 0.35f);
  const double nm = round_scale_nm(longest * nm_per_px);
  if (nm <= 0.0) return;
  const auto w = static_cast<float>(nm / nm_per_px);
  const std::string text = format_thousands(nm) + " nm";
  ImFont* font = fonts.log ? fonts.log : ImGui::GetFont();
  const float th = font->FontSize;
  const float pad = dp(6.0f);
  const ImVec2 base(projection.min().x + pad + dp(4.0f), projection.max().y - pad - dp(4.0f));
  const ImVec2 extent = font->CalcTextSizeA(th, FLT_MAX, 0.0f, text.c_str());
  draw.AddRectFilled(ImVec2(base.x - dp(4.0f), base.y - th - dp(9.0f)),
                     ImVec2(base.x + std::max(w, extent.x) + dp(4.0f), base.y + dp(4.0f)), c.label_bg,
                     dp(3.0f));
  draw.AddLine(base, ImVec2(base.x + w, base.y), c.label, dp(2.0f));
  draw.AddLine(ImVec2(base.x, base.y - dp(5.0f)), base, c.label, dp(1.5f));
  draw.AddLine(ImVec2(base.x + w, base.y - dp(5.0f)), ImVec2(base.x + w, base.y), c.label, dp(1.5f));
  draw.AddText(font, th, ImVec2(base.x, base.y - th - dp(6.0f)), c.label, text.c_str());
  report_layout(LaidOutKind::Map, text, ImVec2(base.x, base.y - th - dp(6.0f)), ImVec2(base.x + w, base.y));
}

struct MapViewState {
  MapCamera camera;
  bool placed = false;
  bool follow = true;
  std::string flight_key;
};

std::vector<GeoPoint> whole_flight(const MapScene& scene) {
  std::vector<GeoPoint> points;
  if (scene.track) points = scene.track->points;
  if (scene.track && scene.track->aircraft) points.push_back(*scene.track->aircraft);
  if (scene.departure) points.push_back(scene.departure->at);
  if (scene.arrival) points.push_back(scene.arrival->at);
  points.insert(points.end(), scene.planned.begin(), scene.planned.end());
  return points;
}

// Where a new view starts: the route and the aircraft in view, or 400 nm around the aircraft.
MapCamera first_camera(const MapScene& scene, ImVec2 size) {
  std::vector<GeoPoint> points = whole_flight(scene);
  if (points.empty()) return MapCamera{.x = 0.5, .y = 0.5, .zoom = map_min_zoom(size)};
  MapCamera camera = camera_fitting(points, size, dp(40.0f));
  if (points.size() == 1 || (scene.live && !scene.arrival)) {
    const double lat = points.back().lat * std::numbers::pi / 180.0;
    camera.zoom = std::clamp(21600.0 * std::cos(lat) * size.x / 400.0, map_min_zoom(size), map_max_zoom);
  }
  return camera;
}

void follow(MapViewState& state, const MapScene& scene, ImVec2 size) {
  if (!scene.live) {
    state.camera = first_camera(scene, size);
    return;
  }
  std::optional<GeoPoint> at;
  if (scene.track && scene.track->aircraft)
    at = scene.track->aircraft;
  else if (scene.track && !scene.track->points.empty())
    at = scene.track->points.back();
  else if (scene.departure)
    at = scene.departure->at;
  if (!at) return;
  state.camera.x = mercator_x(at->lon);
  state.camera.y = mercator_y(at->lat);
}

MapLineCache& line_cache() {
  static MapLineCache cache;
  return cache;
}

void handle_pointer(MapViewState& state, const MapProjection& projection, ImVec2 size) {
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f) &&
      (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
    state.camera.x -= io.MouseDelta.x / state.camera.zoom;
    state.camera.x -= std::floor(state.camera.x);
    state.camera.y = std::clamp(state.camera.y - io.MouseDelta.y / state.camera.zoom, 0.0, 1.0);
    state.follow = false;
  }
  if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
    const double zoom =
        std::clamp(state.camera.zoom * std::pow(wheel_zoom, io.MouseWheel), map_min_zoom(size), map_max_zoom);
    // Following keeps the aircraft in the middle; otherwise the place under the pointer stays put.
    state.camera = state.follow ? MapCamera{state.camera.x, state.camera.y, zoom}
                                : zoomed_about(projection, io.MousePos, zoom);
  }
}

}  // namespace

const MapLevel* map_level_for(const WorldMap& map, const MapCamera& camera) {
  if (map.levels.empty()) return nullptr;
  const double stretch = 1.0 / std::max(0.05, std::cos(mercator_lat(camera.y) * std::numbers::pi / 180.0));
  return camera.zoom * stretch < detailed_from_zoom || map.levels.size() == 1 ? &map.levels.front()
                                                                              : &map.levels[1];
}

void draw_map_layers(ImDrawList& draw, const MapProjection& projection, const MapScene& scene,
                     MapLineCache& lines, const UiFonts& fonts) {
  const MapColours c = colours();
  draw.PushClipRect(projection.min(), projection.max(), true);
  draw.AddRectFilled(projection.min(), projection.max(), c.sea);
  if (const MapLevel* level = map_level_for(world_map(), projection.camera())) {
    if (lines.level != level || lines.zoom != projection.camera().zoom)
      build_lines(lines, *level, projection.camera().zoom);
    draw_land(draw, projection, *level, c.land);
    draw_lines(draw, projection, lines, lines.borders, c.border, dp(1.0f));
    draw_lines(draw, projection, lines, lines.coast, c.coast, dp(1.0f));
  }
  if (scene.planned.size() >= 2) {
    draw_dashed_path(draw, projection, projection.path(scene.planned), c.route, dp(2.0f), dp(6.0f));
  } else if (scene.departure && scene.arrival) {
    draw_path(draw, projection, projection.path(great_circle(scene.departure->at, scene.arrival->at)),
              c.route, dp(1.5f));
  }
  if (scene.track) draw_track(draw, projection, *scene.track);
  if (scene.track && scene.track->touchdown) draw_touchdown(draw, projection, *scene.track->touchdown, c);
  draw_airports(draw, projection, scene, c, fonts);
  if (scene.track && scene.track->aircraft)
    draw_aircraft(draw, projection, *scene.track->aircraft, scene.track->heading_deg, c);
  draw_scale_bar(draw, projection, c, fonts);
  draw.PopClipRect();
}

void draw_map_view(const char* id, const MapScene& scene, ImVec2 size, const UiFonts& fonts) {
  static std::unordered_map<ImGuiID, MapViewState> states;
  size = ImVec2(std::max(size.x, dp(60.0f)), std::max(size.y, dp(60.0f)));
  MapViewState& state = states[ImGui::GetID(id)];
  if (!state.placed || state.flight_key != scene.flight_key) {
    state = MapViewState{
        .camera = first_camera(scene, size), .placed = true, .follow = true, .flight_key = scene.flight_key};
  }
  if (state.follow) follow(state, scene, size);

  // A window of its own: the map's vertices don't count against the panel's.
  ImGui::BeginChild(
      id, size, false,
      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NavFlattened);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##map area", size);
  ImGui::SetItemAllowOverlap();
  handle_pointer(state, MapProjection(state.camera, min, size), size);
  const MapProjection projection(state.camera, min, size);
  report_layout(LaidOutKind::Map, "map", min, projection.max());
  draw_map_layers(*ImGui::GetWindowDrawList(), projection, scene, line_cache(), fonts);

  if (!state.follow) {
    const char* caption = scene.live ? follow_caption : whole_flight_caption;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(min.x + dp(6.0f), min.y + dp(6.0f)));
    if (ImGui::Button(caption)) state.follow = true;
    report_last_item(LaidOutKind::Button, caption);
    ImGui::SetCursorScreenPos(after);
  }
  ImGui::EndChild();
}

}  // namespace pelmora::ui
