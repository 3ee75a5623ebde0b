// The map's compact form, as the window reads it (src/ui/world_map.cpp): per
// level of detail, land as outlines and triangles and the borders as lines, all
// in Web Mercator's unit square as 32-bit floats.
//
//   "PMAP", u32 version, u32 level count, then per level:
//     u32 n, n × (f32 x, f32 y)                  land vertices
//     u32 n, n × u32 × 6                         polygons: first vertex, vertex count,
//                                                first index, index count, first ring, ring count
//     u32 n, n × u16 (padded to 4 bytes)         triangle corners, from the polygon's first vertex
//     u32 n, n × (u32 first vertex, u32 count)   coast rings, closed
//     u32 n, n × (f32 x, f32 y)                  border vertices
//     u32 n, n × (u32 first vertex, u32 count)   border lines
//
// Everything little-endian, every section 4-byte aligned.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "topojson.hpp"

namespace pelmora::map_data {

inline constexpr std::uint32_t map_blob_version = 1;

struct Span {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

struct LandPolygon {
  Span vertices;
  Span indices;
  Span rings;
};

struct MapLevel {
  std::vector<float> land_xy;
  std::vector<LandPolygon> polygons;
  std::vector<std::uint16_t> indices;
  std::vector<Span> rings;
  std::vector<float> border_xy;
  std::vector<Span> borders;
};

// Land from the topology's "land" object, borders from the arcs its "countries" share.
std::expected<MapLevel, std::string> build_level(const Topology& topology);

std::vector<std::uint8_t> write_blob(const std::vector<MapLevel>& levels);

// The blob as a C++ source defining `symbol` and `symbol`_size.
std::string blob_source(const std::vector<std::uint8_t>& blob, const std::string& symbol);

}  // namespace pelmora::map_data
