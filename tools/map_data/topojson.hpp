// TopoJSON as world-atlas writes it: shared arcs, quantized and delta-encoded,
// and geometries that name the arcs of their rings.
#pragma once

#include <array>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::map_data {

using LonLat = std::array<double, 2>;
using Ring = std::vector<LonLat>;

// A ring as arc references: i is arc i as stored, ~i (negative) arc i backwards.
using ArcRing = std::vector<int>;

// One feature: its polygons, each an outer ring and its holes. A Polygon has
// one entry, a MultiPolygon several; other geometry types have none.
struct Geometry {
  std::string id;
  std::vector<std::vector<ArcRing>> polygons;
};

struct Topology {
  std::vector<Ring> arcs;  // decoded to degrees
  std::map<std::string, std::vector<Geometry>, std::less<>> objects;
};

std::expected<Topology, std::string> parse_topology(std::string_view json);

// The points of a ring, arcs joined where they meet (each arc after the first
// starts where the one before it ended, so that point is not repeated).
std::expected<Ring, std::string> ring_points(const Topology& topology, const ArcRing& ring);

// The arcs two different geometries of `geometries` share: the borders between them.
std::vector<int> shared_arcs(const std::vector<Geometry>& geometries);

}  // namespace pelmora::map_data
