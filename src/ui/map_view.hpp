// The "Map" view: land, sea and borders, the route between the airports, the
// track coloured by phase with the touchdown, and the aircraft. Live it follows
// the aircraft; in the logbook it shows the whole flight. Dragging pans (and
// stops the following, which a button brings back), the wheel zooms.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/fonts.hpp"
#include "ui/map_projection.hpp"
#include "ui/model/map_track.hpp"
#include "ui/world_map.hpp"

namespace pelmora::ui {

struct MapAirport {
  std::string code;
  GeoPoint at;
};

struct MapScene {
  const MapTrack* track = nullptr;
  std::optional<MapAirport> departure;
  std::optional<MapAirport> arrival;
  // Another flight in the same view starts over: followed, or fitted.
  std::string flight_key;
  // Live: follow the aircraft; otherwise fit the whole flight.
  bool live = true;
  // The route as planned (the OFP's fixes), dashed under the track, in place of
  // the great circle; and the alternate it planned.
  std::vector<GeoPoint> planned{};
  std::optional<MapAirport> alternate{};
};

// The coast and the borders at one zoom, thinned to what a pixel shows, in
// pixels from the world's origin; panning only moves them.
struct MapLineCache {
  struct Run {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    MapBox box;  // pixels
  };
  const MapLevel* level = nullptr;
  double zoom = 0.0;
  std::vector<ImVec2> points;
  std::vector<Run> coast;
  std::vector<Run> borders;
  std::size_t bytes() const {
    return points.capacity() * sizeof(ImVec2) + (coast.capacity() + borders.capacity()) * sizeof(Run);
  }
};

// The level of detail the map draws with `camera`: finer where Mercator stretches the land.
const MapLevel* map_level_for(const WorldMap& map, const MapCamera& camera);

// Everything the map draws at `projection`, into `draw`, clipped to the view.
void draw_map_layers(ImDrawList& draw, const MapProjection& projection, const MapScene& scene,
                     MapLineCache& lines, const UiFonts& fonts);

inline constexpr const char* follow_caption = "Follow aircraft";
inline constexpr const char* whole_flight_caption = "Whole flight";

// The map in `size` at the cursor, with its pointer handling and buttons.
void draw_map_view(const char* id, const MapScene& scene, ImVec2 size, const UiFonts& fonts);

}  // namespace pelmora::ui
