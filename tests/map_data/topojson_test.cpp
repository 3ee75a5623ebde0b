// The converter on a TopoJSON small enough to follow by hand: a quantized square
// of two delta-encoded arcs, and two countries that share one arc between them.
// What it writes is read back the way the window reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "map_blob_writer.hpp"
#include "topojson.hpp"
#include "ui/mercator.hpp"
#include "ui/world_map.hpp"

namespace pelmora::map_data {
namespace {

// Quantized positions (0,0) (20,0) (20,20) and back by (0,20), at half a degree a
// step from 10° W, 20° S: a square from 10° W to 0°, 20° S to 10° S.
constexpr const char* square = R"({
  "type": "Topology",
  "transform": {"scale": [0.5, 0.5], "translate": [-10, -20]},
  "objects": {
    "land": {"type": "GeometryCollection", "geometries": [{"type": "Polygon", "arcs": [[0, 1]]}]},
    "countries": {"type": "GeometryCollection", "geometries": [
      {"type": "Polygon", "id": "W", "arcs": [[0, 1]]},
      {"type": "MultiPolygon", "id": "E", "arcs": [[[2, -1]]]},
      {"type": "Point", "id": "dot", "coordinates": [3, 3]}
    ]}
  },
  "arcs": [
    [[0, 0], [20, 0], [0, 20]],
    [[20, 20], [-20, 0], [0, -20]],
    [[20, 0], [20, 0], [0, 20], [-20, 0]]
  ]
})";

TEST(TopoJson, DecodesQuantizedDeltaArcsAndJoinsThemIntoRings) {
  const auto topology = parse_topology(square);
  ASSERT_TRUE(topology) << topology.error();
  ASSERT_EQ(topology->arcs.size(), 3u);
  EXPECT_EQ(topology->arcs[0], (Ring{{-10, -20}, {0, -20}, {0, -10}}));
  const auto forwards = ring_points(*topology, {0, 1});
  ASSERT_TRUE(forwards);
  EXPECT_EQ(*forwards, (Ring{{-10, -20}, {0, -20}, {0, -10}, {-10, -10}, {-10, -20}}));
  // ~0 is arc 0 backwards, walked on from where arc 2 ends.
  const auto backwards = ring_points(*topology, {2, ~0});
  ASSERT_TRUE(backwards);
  EXPECT_EQ(*backwards, (Ring{{0, -20}, {10, -20}, {10, -10}, {0, -10}, {0, -20}, {-10, -20}}));
  const auto& countries = topology->objects.at("countries");
  ASSERT_EQ(countries.size(), 3u);
  EXPECT_EQ(countries[1].id, "E");
  EXPECT_TRUE(countries[2].polygons.empty()) << "a point has no outline";
  EXPECT_EQ(shared_arcs(countries), (std::vector<int>{0}));
}

TEST(TopoJson, RefusesWhatIsNotATopologyAndRingsOfMissingArcs) {
  const struct {
    const char* name;
    const char* json;
  } cases[] = {
      {"not JSON", "{\"type\": \"Topo"},
      {"GeoJSON", R"({"type": "FeatureCollection", "features": []})"},
      {"a transform without a scale", R"({"type": "Topology", "transform": {}, "objects": {}, "arcs": []})"},
      {"a position of one number", R"({"type": "Topology", "objects": {}, "arcs": [[[1]]]})"},
      {"an arc reference that is text",
       R"({"type": "Topology", "objects": {"land": {"type": "Polygon", "arcs": [["0"]]}}, "arcs": []})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(parse_topology(c.json));
  }
  const auto topology = parse_topology(square);
  ASSERT_TRUE(topology);
  EXPECT_FALSE(ring_points(*topology, {0, 7}));
  EXPECT_FALSE(ring_points(*topology, {~9}));
}

// The square in two triangles, its coast as one ring of four corners, the shared
// side as the one border; the window reads the same back from the blob.
TEST(MapBlob, TheWindowReadsBackWhatTheConverterWrote) {
  const auto topology = parse_topology(square);
  ASSERT_TRUE(topology);
  const auto level = build_level(*topology);
  ASSERT_TRUE(level) << level.error();
  EXPECT_EQ(level->polygons.size(), 1u);
  EXPECT_EQ(level->indices.size(), 6u);
  ASSERT_EQ(level->rings.size(), 1u);
  EXPECT_EQ(level->rings[0].count, 4u) << "the closing point is not repeated";
  ASSERT_EQ(level->borders.size(), 1u);
  EXPECT_EQ(level->borders[0].count, 3u);

  const std::vector<std::uint8_t> blob = write_blob({*level, *level});
  // The window reads the blob in place; the embedded one is aligned the same.
  std::vector<std::uint32_t> aligned((blob.size() + 3) / 4);
  std::memcpy(aligned.data(), blob.data(), blob.size());
  const auto bytes = std::as_bytes(std::span(aligned)).first(blob.size());
  const auto map = ui::read_world_map(bytes);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->levels.size(), 2u);
  const ui::MapLevel& read = map->levels[1];
  ASSERT_EQ(read.polygons.size(), 1u);
  EXPECT_NEAR(read.polygons[0].box.min_x, ui::mercator_x(-10), 1e-6);
  EXPECT_NEAR(read.polygons[0].box.max_x, ui::mercator_x(0), 1e-6);
  EXPECT_NEAR(read.polygons[0].box.min_y, ui::mercator_y(-10), 1e-6);
  EXPECT_NEAR(read.polygons[0].box.max_y, ui::mercator_y(-20), 1e-6);
  EXPECT_EQ(read.indices.size(), 6u);
  EXPECT_EQ(read.borders.size(), 1u);
  EXPECT_NEAR(read.border_xy[0], ui::mercator_x(-10), 1e-6);

  // Cut short anywhere, or with a corner past its polygon, it is refused rather than read past.
  for (std::size_t cut : {std::size_t{3}, std::size_t{11}, blob.size() / 2, blob.size() - 4})
    EXPECT_FALSE(ui::read_world_map(bytes.first(cut))) << cut;
  MapLevel broken = *level;
  broken.indices[2] = 9;
  const auto bad = write_blob({broken});
  std::vector<std::uint32_t> bad_aligned((bad.size() + 3) / 4);
  std::memcpy(bad_aligned.data(), bad.data(), bad.size());
  EXPECT_FALSE(ui::read_world_map(std::as_bytes(std::span(bad_aligned)).first(bad.size())));
}

// Chukotka's coast steps from 179.9° E to 180° W: the step is taken the short way,
// so no line runs back across the world.
TEST(MapBlob, ALineAcross180DegreesGoesOnPastIt) {
  const auto topology = parse_topology(R"({
    "type": "Topology",
    "objects": {
      "land": {"type": "GeometryCollection", "geometries": []},
      "countries": {"type": "GeometryCollection", "geometries": [
        {"type": "Polygon", "arcs": [[0]]}, {"type": "Polygon", "arcs": [[0]]}]}
    },
    "arcs": [[[179.0, 66.0], [179.9, 66.0], [-180.0, 66.1], [-179.0, 66.2]]]
  })");
  ASSERT_TRUE(topology);
  const auto level = build_level(*topology);
  ASSERT_TRUE(level);
  ASSERT_EQ(level->border_xy.size(), 8u);
  for (std::size_t i = 2; i < 8; i += 2)
    EXPECT_LT(std::abs(level->border_xy[i] - level->border_xy[i - 2]), 0.01f) << i;
  EXPECT_GT(level->border_xy[6], 1.0f) << "past 180°, where the next copy of the world begins";
}

}  // namespace
}  // namespace pelmora::map_data
