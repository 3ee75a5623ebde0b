/*
 * Turns TopoJSON text into arcs of longitude and latitude plus named lists of polygon geometries,
 * then answers questions about them. Parsing reads the transform first, since decoding the arcs
 * depends on it, and then the objects, whose rings stay as signed arc references. Those references
 * are not checked against the arc list until a ring's points are asked for. Malformed input that
 * the checks catch comes back as an error string, and the first such error ends the work.
 */
#include "topojson.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace pelmora::map_data {

namespace {

using nlohmann::json;

// Defaults leave coordinates as they are; quantized also decides whether positions are read as
// steps or as absolute values.
struct Transform {
  LonLat scale{1.0, 1.0};
  LonLat translate{0.0, 0.0};
  bool quantized = false;
};

std::expected<Transform, std::string> transform_of(const json& doc) {
  Transform t;
  const auto it = doc.find("transform");
  // A topology without a transform is valid, and its arcs hold plain coordinates.
  if (it == doc.end()) return t;
  // value() returns a copy, which the const reference keeps alive to the end of the function.
  const json& scale = it->value("scale", json());
  const json& translate = it->value("translate", json());
  if (!scale.is_array() || scale.size() != 2 || !translate.is_array() || translate.size() != 2 ||
      !scale[0].is_number() || !scale[1].is_number() || !translate[0].is_number() ||
      !translate[1].is_number())
    return std::unexpected("the transform needs a scale and a translate of two numbers each");
  t.scale = {scale[0].get<double>(), scale[1].get<double>()};
  t.translate = {translate[0].get<double>(), translate[1].get<double>()};
  t.quantized = true;
  return t;
}

// A quantized arc's positions are steps from the one before; the first is from 0,0.
std::expected<Ring, std::string> decode_arc(const json& arc, const Transform& t) {
  if (!arc.is_array()) return std::unexpected("an arc is not a list of positions");
  Ring points;
  points.reserve(arc.size());
  // The running sums stay in unscaled units, so the translate is added once per point and not once
  // per step. With a scale of 0.1 and a translate of 10, steps 5 and 2 give 10.5 and then 10.7.
  double x = 0.0;
  double y = 0.0;
  for (const json& p : arc) {
    if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number())
      return std::unexpected("an arc's position is not two numbers");
    if (t.quantized) {
      x += p[0].get<double>();
      y += p[1].get<double>();
      points.push_back({x * t.scale[0] + t.translate[0], y * t.scale[1] + t.translate[1]});
    } else {
      points.push_back({p[0].get<double>(), p[1].get<double>()});
    }
  }
  return points;
}

// Keeps the sign of each reference and does not check its range; ring_points does that. A geometry
// without arcs arrives here as null and is refused as not being a list.
std::expected<std::vector<ArcRing>, std::string> polygon_of(const json& rings) {
  if (!rings.is_array()) return std::unexpected("a polygon is not a list of rings");
  std::vector<ArcRing> polygon;
  for (const json& ring : rings) {
    if (!ring.is_array()) return std::unexpected("a ring is not a list of arcs");
    ArcRing refs;
    for (const json& r : ring) {
      if (!r.is_number_integer()) return std::unexpected("an arc reference is not a whole number");
      refs.push_back(r.get<int>());
    }
    polygon.push_back(std::move(refs));
  }
  return polygon;
}

std::expected<Geometry, std::string> geometry_of(const json& g) {
  Geometry geometry;
  // An id that is missing or not a string, such as a number, leaves the id empty and is not an
  // error.
  if (const auto id = g.find("id"); id != g.end() && id->is_string()) geometry.id = id->get<std::string>();
  const std::string type = g.value("type", "");
  const json& arcs = g.value("arcs", json());
  if (type == "Polygon") {
    auto polygon = polygon_of(arcs);
    if (!polygon) return std::unexpected(polygon.error());
    geometry.polygons.push_back(std::move(*polygon));
  } else if (type == "MultiPolygon") {
    if (!arcs.is_array()) return std::unexpected("a MultiPolygon's arcs are not a list");
    for (const json& p : arcs) {
      auto polygon = polygon_of(p);
      if (!polygon) return std::unexpected(polygon.error());
      geometry.polygons.push_back(std::move(*polygon));
    }
  }
  return geometry;
}

// Maps a reference in either direction to its place in the arc list: 2 and -3 both give 2. Using ~
// and not a minus sign lets arc 0 be reversed too, as -1.
std::size_t arc_index(int ref) {
  return static_cast<std::size_t>(ref < 0 ? ~ref : ref);
}

}  // namespace

std::expected<Topology, std::string> parse_topology(std::string_view text) {
  // With exceptions turned off, bad JSON yields a discarded value, which the next line tests for.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::unexpected("not a JSON object");
  if (doc.value("type", "") != "Topology") return std::unexpected("not a TopoJSON topology");
  const auto t = transform_of(doc);
  if (!t) return std::unexpected(t.error());
  Topology topology;
  const json& arcs = doc.value("arcs", json());
  if (!arcs.is_array()) return std::unexpected("the topology has no arcs");
  for (const json& arc : arcs) {
    auto points = decode_arc(arc, *t);
    if (!points) return std::unexpected(points.error());
    topology.arcs.push_back(std::move(*points));
  }
  const json& objects = doc.value("objects", json());
  if (!objects.is_object()) return std::unexpected("the topology has no objects");
  for (const auto& [name, object] : objects.items()) {
    std::vector<Geometry> geometries;
    const json& members = object.value("geometries", json());
    // A collection is flattened one level into its members; a lone geometry takes the other branch
    // and becomes a list of one.
    if (object.value("type", "") == "GeometryCollection" && members.is_array()) {
      for (const json& g : members) {
        auto geometry = geometry_of(g);
        if (!geometry) return std::unexpected(name + ": " + geometry.error());
        geometries.push_back(std::move(*geometry));
      }
    } else {
      auto geometry = geometry_of(object);
      if (!geometry) return std::unexpected(name + ": " + geometry.error());
      geometries.push_back(std::move(*geometry));
    }
    topology.objects.emplace(name, std::move(geometries));
  }
  return topology;
}

// Follows the references in order. If arc 0 is A B C and arc 1 is D C, the ring 0, -2 gives A B C
// D: -2 reads arc 1 backwards and drops the second C.
std::expected<Ring, std::string> ring_points(const Topology& topology, const ArcRing& ring) {
  Ring points;
  for (const int ref : ring) {
    const std::size_t i = arc_index(ref);
    if (i >= topology.arcs.size()) return std::unexpected("a ring names an arc the topology hasn't got");
    const Ring& arc = topology.arcs[i];
    if (arc.empty()) continue;
    const bool backwards = ref < 0;
    for (std::size_t k = 0; k < arc.size(); ++k) {
      // Tests the points gathered so far, not the position in the ring, so an empty leading arc
      // does not cost the next one its first point. The ring's closing point is kept.
      if (k == 0 && !points.empty()) continue;
      points.push_back(backwards ? arc[arc.size() - 1 - k] : arc[k]);
    }
  }
  return points;
}

// Geometries are told apart by their position in the list, not by id. The set counts a geometry
// once even if several of its rings use an arc, and direction is ignored. The result is
// non-negative arc indices in ascending order.
std::vector<int> shared_arcs(const std::vector<Geometry>& geometries) {
  std::map<std::size_t, std::set<std::size_t>> users;
  for (std::size_t g = 0; g < geometries.size(); ++g) {
    for (const auto& polygon : geometries[g].polygons)
      for (const ArcRing& ring : polygon)
        for (const int ref : ring) users[arc_index(ref)].insert(g);
  }
  std::vector<int> shared;
  for (const auto& [arc, by] : users)
    if (by.size() > 1) shared.push_back(static_cast<int>(arc));
  return shared;
}

}  // namespace pelmora::map_data
