#include "map_blob_writer.hpp"

#include <GL/glu.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>

#include "ui/mercator.hpp"

namespace pelmora::map_data {

namespace {

static_assert(std::endian::native == std::endian::little, "the blob is written as the machine holds it");

// A polygon's triangles as GLU's tessellator cuts them: any outline, holes and
// all, with crossings mended by new vertices (the "combine" callback).
struct Tessellation {
  std::deque<std::array<GLdouble, 3>> vertices;  // stays put while GLU points into it
  std::vector<std::uint32_t> corners;
  bool failed = false;
};

using GluCallback = void (*)();

void on_vertex(void* vertex, void* data) {
  static_cast<Tessellation*>(data)->corners.push_back(
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}

void on_combine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
  auto* t = static_cast<Tessellation*>(data);
  t->vertices.push_back({coords[0], coords[1], 0.0});
  *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(t->vertices.size() - 1));
}

void on_error(GLenum, void* data) {
  static_cast<Tessellation*>(data)->failed = true;
}

// Asking for edge flags makes GLU hand out separate triangles only, no fans or strips.
void on_edge_flag(GLboolean, void*) {}

std::expected<Tessellation, std::string> tessellate(const std::vector<Ring>& rings) {
  Tessellation t;
  for (const Ring& ring : rings)
    for (const LonLat& p : ring) t.vertices.push_back({ui::mercator_x(p[0]), ui::mercator_y(p[1]), 0.0});
  GLUtesselator* tess = gluNewTess();
  if (!tess) return std::unexpected("GLU has no tessellator");
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(&on_vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(&on_combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(&on_error));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(&on_edge_flag));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  gluTessBeginPolygon(tess, &t);
  std::size_t i = 0;
  for (const Ring& ring : rings) {
    gluTessBeginContour(tess);
    for (std::size_t k = 0; k < ring.size(); ++k, ++i)
      gluTessVertex(tess, t.vertices[i].data(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (t.failed) return std::unexpected("GLU could not cut a polygon into triangles");
  return t;
}

// Natural Earth cuts the world at 180°, but a few of its lines step across it
// (Chukotka, Fiji, Antarctica's coast): such a step is taken the short way, so
// the line runs on past 180° instead of back across the world. The map draws
// the world repeated side by side, which shows the part past 180° where it is.
// Steps along the poles' edge, where Mercator shows nothing, stay as they are:
// they close the rings around a pole.
void unwrap(Ring& points) {
  double raw_before = points.empty() ? 0.0 : points.front()[0];
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double raw = points[i][0];
    double step = raw - raw_before;
    const bool polar = std::abs(points[i][1]) > 85.0 && std::abs(points[i - 1][1]) > 85.0;
    if (std::abs(step) > 180.0 && !polar) step -= 360.0 * std::round(step / 360.0);
    points[i][0] = points[i - 1][0] + step;
    raw_before = raw;
  }
}

double mean_lon(const Ring& ring) {
  double sum = 0.0;
  for (const LonLat& p : ring) sum += p[0];
  return ring.empty() ? 0.0 : sum / static_cast<double>(ring.size());
}

// A hole goes where its outline is, on the same side of 180°.
void beside(Ring& hole, const Ring& outline) {
  const double shift = 360.0 * std::round((mean_lon(outline) - mean_lon(hole)) / 360.0);
  for (LonLat& p : hole) p[0] += shift;
}

// Closed rings repeat their first point at the end; the outline draws closed anyway.
Ring open_ring(Ring ring) {
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  return ring;
}

std::expected<void, std::string> add_polygon(MapLevel& level, const std::vector<Ring>& rings) {
  auto t = tessellate(rings);
  if (!t) return std::unexpected(t.error());
  if (t->vertices.size() > std::numeric_limits<std::uint16_t>::max())
    return std::unexpected("a land polygon has more vertices than 16-bit corners reach");
  LandPolygon polygon;
  polygon.vertices = {static_cast<std::uint32_t>(level.land_xy.size() / 2),
                      static_cast<std::uint32_t>(t->vertices.size())};
  polygon.indices = {static_cast<std::uint32_t>(level.indices.size()),
                     static_cast<std::uint32_t>(t->corners.size())};
  polygon.rings = {static_cast<std::uint32_t>(level.rings.size()), static_cast<std::uint32_t>(rings.size())};
  std::uint32_t first = polygon.vertices.first;
  for (const Ring& ring : rings) {
    level.rings.push_back({first, static_cast<std::uint32_t>(ring.size())});
    first += static_cast<std::uint32_t>(ring.size());
  }
  for (const auto& v : t->vertices) {
    level.land_xy.push_back(static_cast<float>(v[0]));
    level.land_xy.push_back(static_cast<float>(v[1]));
  }
  for (const std::uint32_t c : t->corners) level.indices.push_back(static_cast<std::uint16_t>(c));
  level.polygons.push_back(polygon);
  return {};
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), b, b + 4);
}

template <typename T>
void put_array(std::vector<std::uint8_t>& out, const std::vector<T>& items, std::size_t count) {
  put_u32(out, static_cast<std::uint32_t>(count));
  const auto* b = reinterpret_cast<const std::uint8_t*>(items.data());
  out.insert(out.end(), b, b + items.size() * sizeof(T));
  while (out.size() % 4 != 0) out.push_back(0);
}

void put_spans(std::vector<std::uint8_t>& out, const std::vector<Span>& spans) {
  put_u32(out, static_cast<std::uint32_t>(spans.size()));
  for (const Span& s : spans) {
    put_u32(out, s.first);
    put_u32(out, s.count);
  }
}

}  // namespace

std::expected<MapLevel, std::string> build_level(const Topology& topology) {
  const auto land = topology.objects.find("land");
  const auto countries = topology.objects.find("countries");
  if (land == topology.objects.end()) return std::unexpected("the topology has no \"land\"");
  if (countries == topology.objects.end()) return std::unexpected("the topology has no \"countries\"");
  MapLevel level;
  for (const Geometry& g : land->second) {
    for (const auto& polygon : g.polygons) {
      std::vector<Ring> rings;
      for (const ArcRing& arcs : polygon) {
        auto ring = ring_points(topology, arcs);
        if (!ring) return std::unexpected(ring.error());
        if (ring->size() < 3) continue;
        unwrap(*ring);
        if (!rings.empty()) beside(*ring, rings.front());
        rings.push_back(open_ring(std::move(*ring)));
      }
      if (rings.empty()) continue;
      if (auto added = add_polygon(level, rings); !added) return std::unexpected(added.error());
    }
  }
  for (const int arc : shared_arcs(countries->second)) {
    Ring points = topology.arcs[static_cast<std::size_t>(arc)];
    unwrap(points);
    if (points.size() < 2) continue;
    level.borders.push_back(
        {static_cast<std::uint32_t>(level.border_xy.size() / 2), static_cast<std::uint32_t>(points.size())});
    for (const LonLat& p : points) {
      level.border_xy.push_back(static_cast<float>(ui::mercator_x(p[0])));
      level.border_xy.push_back(static_cast<float>(ui::mercator_y(p[1])));
    }
  }
  return level;
}

std::vector<std::uint8_t> write_blob(const std::vector<MapLevel>& levels) {
  std::vector<std::uint8_t> out{'P', 'M', 'A', 'P'};
  put_u32(out, map_blob_version);
  put_u32(out, static_cast<std::uint32_t>(levels.size()));
  for (const MapLevel& level : levels) {
    put_array(out, level.land_xy, level.land_xy.size() / 2);
    put_u32(out, static_cast<std::uint32_t>(level.polygons.size()));
    for (const LandPolygon& p : level.polygons) {
      for (const Span s : {p.vertices, p.indices, p.rings}) {
        put_u32(out, s.first);
        put_u32(out, s.count);
      }
    }
    put_array(out, level.indices, level.indices.size());
    put_spans(out, level.rings);
    put_array(out, level.border_xy, level.border_xy.size() / 2);
    put_spans(out, level.borders);
  }
  return out;
}

std::string blob_source(const std::vector<std::uint8_t>& blob, const std::string& symbol) {
  std::string out =
      "// Made by pelmora-map-data from Natural Earth's data (public domain). Do not edit.\n"
      "#include <cstddef>\n\n";
  out += "extern const std::size_t " + symbol + "_size = " + std::to_string(blob.size()) + ";\n";
  out += "alignas(16) extern const unsigned char " + symbol + "[" + std::to_string(blob.size() + 1) + "] =\n";
  // Octal escapes are always three digits: no escape runs into the next character.
  char escape[5];
  for (std::size_t i = 0; i < blob.size(); ++i) {
    if (i % 64 == 0) out += i == 0 ? "\"" : "\"\n\"";
    std::snprintf(escape, sizeof escape, "\\%03o", blob[i]);
    out += escape;
  }
  out += "\";\n";
  return out;
}

}  // namespace pelmora::map_data
