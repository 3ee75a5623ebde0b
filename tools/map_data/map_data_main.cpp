// pelmora-map-data: turns the world-atlas TopoJSON into the map's compact form.
//
//   pelmora-map-data OUT.cpp SYMBOL LEVEL.json...   (coarsest level first)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map_blob_writer.hpp"
#include "topojson.hpp"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pelmora::map_data;
  if (argc < 4) {
    std::fprintf(stderr, "usage: pelmora-map-data OUT.cpp SYMBOL LEVEL.json...\n");
    return 2;
  }
  std::vector<MapLevel> levels;
  for (int i = 3; i < argc; ++i) {
    const std::string text = read_file(argv[i]);
    if (text.empty()) {
      std::fprintf(stderr, "pelmora-map-data: can't read %s\n", argv[i]);
      return 1;
    }
    auto topology = parse_topology(text);
    if (!topology) {
      std::fprintf(stderr, "pelmora-map-data: %s: %s\n", argv[i], topology.error().c_str());
      return 1;
    }
    auto level = build_level(*topology);
    if (!level) {
      std::fprintf(stderr, "pelmora-map-data: %s: %s\n", argv[i], level.error().c_str());
      return 1;
    }
    std::fprintf(stderr, "%s: %zu land vertices, %zu triangles, %zu border vertices\n", argv[i],
                 level->land_xy.size() / 2, level->indices.size() / 3, level->border_xy.size() / 2);
    levels.push_back(std::move(*level));
  }
  const std::string source = blob_source(write_blob(levels), argv[2]);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << source;
  if (!out.flush()) {
    std::fprintf(stderr, "pelmora-map-data: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
