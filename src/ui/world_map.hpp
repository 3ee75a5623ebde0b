// The coastlines and borders built into the program (see tools/map_data), read
// in place: nothing is copied, so the map costs no more memory than its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelmora::ui {

struct MapSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// A box in Web Mercator's unit square (ui/mercator.hpp).
struct MapBox {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

struct LandPolygon {
  MapSpan vertices;
  MapSpan indices;  // triangle corners, counted from `vertices.first`
  MapSpan rings;    // the coast around it, holes included
  MapBox box;
};

// One level of detail. Points are x, y pairs in Web Mercator's unit square.
struct MapLevel {
  std::span<const float> land_xy;
  std::vector<LandPolygon> polygons;
  std::span<const std::uint16_t> indices;
  std::vector<MapSpan> rings;
  std::span<const float> border_xy;
  std::vector<MapSpan> borders;
};

struct WorldMap {
  std::vector<MapLevel> levels;  // coarsest first
  std::size_t bytes = 0;         // of the data and the tables read from it
};

// The map in `blob`, or nothing when the blob isn't one this program can read.
std::optional<WorldMap> read_world_map(std::span<const std::byte> blob);

// The map built into the program, read the first time it is asked for.
const WorldMap& world_map();

}  // namespace pelmora::ui
