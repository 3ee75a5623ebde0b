#include "ui/world_map.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

extern const unsigned char pelmora_map_blob[];
extern const std::size_t pelmora_map_blob_size;

namespace pelmora::ui {

namespace {

constexpr std::uint32_t blob_version = 1;

// Reads the blob front to back; any read past its end leaves it failed.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> blob) : blob_(blob) {}
  bool failed() const { return failed_; }

  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (!take(4)) return 0;
    std::memcpy(&v, blob_.data() + at_ - 4, 4);
    return v;
  }
  // `count` items of T read in place, the section padded to 4 bytes.
  template <typename T>
  std::span<const T> items(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (count > blob_.size() / sizeof(T) || !take((bytes + 3) / 4 * 4)) return {};
    const auto* first = blob_.data() + at_ - (bytes + 3) / 4 * 4;
    if (reinterpret_cast<std::uintptr_t>(first) % alignof(T) != 0) {
      failed_ = true;
      return {};
    }
    return {reinterpret_cast<const T*>(first), count};
  }
  std::vector<MapSpan> spans() {
    const std::uint32_t n = u32();
    std::vector<MapSpan> out;
    if (n > blob_.size() / 8) failed_ = true;
    for (std::uint32_t i = 0; i < n && !failed_; ++i) out.push_back({u32(), u32()});
    return out;
  }

 private:
  bool take(std::size_t n) {
    if (failed_ || n > blob_.size() - at_) {
      failed_ = true;
      return false;
    }
    at_ += n;
    return true;
  }
  std::span<const std::byte> blob_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

bool within(MapSpan s, std::size_t size) {
  return s.first <= size && s.count <= size - s.first;
}

MapBox box_of(std::span<const float> xy, MapSpan vertices) {
  MapBox box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (std::uint32_t i = vertices.first; i < vertices.first + vertices.count; ++i) {
    box.min_x = std::min(box.min_x, xy[2 * i]);
    box.max_x = std::max(box.max_x, xy[2 * i]);
    box.min_y = std::min(box.min_y, xy[2 * i + 1]);
    box.max_y = std::max(box.max_y, xy[2 * i + 1]);
  }
  return box;
}

// Every span inside what it points into, every corner inside its polygon.
bool consistent(const MapLevel& level) {
  const std::size_t land = level.land_xy.size() / 2;
  for (const LandPolygon& p : level.polygons) {
    if (!within(p.vertices, land) || !within(p.indices, level.indices.size()) ||
        !within(p.rings, level.rings.size()))
      return false;
    for (std::uint32_t i = 0; i < p.indices.count; ++i)
      if (level.indices[p.indices.first + i] >= p.vertices.count) return false;
  }
  for (const MapSpan& r : level.rings)
    if (!within(r, land)) return false;
  for (const MapSpan& b : level.borders)
    if (!within(b, level.border_xy.size() / 2)) return false;
  return true;
}

std::optional<MapLevel> read_level(Reader& in) {
  MapLevel level;
  level.land_xy = in.items<float>(std::size_t{in.u32()} * 2);
  const std::uint32_t polygons = in.u32();
  for (std::uint32_t i = 0; i < polygons && !in.failed(); ++i) {
    LandPolygon p;
    p.vertices = {in.u32(), in.u32()};
    p.indices = {in.u32(), in.u32()};
    p.rings = {in.u32(), in.u32()};
    level.polygons.push_back(p);
  }
  level.indices = in.items<std::uint16_t>(in.u32());
  level.rings = in.spans();
  level.border_xy = in.items<float>(std::size_t{in.u32()} * 2);
  level.borders = in.spans();
  if (in.failed() || !consistent(level)) return std::nullopt;
  for (LandPolygon& p : level.polygons) p.box = box_of(level.land_xy, p.vertices);
  return level;
}

}  // namespace

std::optional<WorldMap> read_world_map(std::span<const std::byte> blob) {
  Reader in(blob);
  const auto magic = in.items<char>(4);
  if (in.failed() || std::string_view(magic.data(), magic.size()) != "PMAP") return std::nullopt;
  if (in.u32() != blob_version) return std::nullopt;
  const std::uint32_t count = in.u32();
  if (in.failed() || count > 16) return std::nullopt;
  WorldMap map;
  map.bytes = blob.size();
  for (std::uint32_t i = 0; i < count; ++i) {
    auto level = read_level(in);
    if (!level) return std::nullopt;
    map.bytes += level->polygons.size() * sizeof(LandPolygon) +
                 (level->rings.size() + level->borders.size()) * sizeof(MapSpan);
    map.levels.push_back(std::move(*level));
  }
  return map;
}

const WorldMap& world_map() {
  // A blob that doesn't read (it is made by this build) leaves the map empty: sea only.
  static const WorldMap map =
      read_world_map(std::as_bytes(std::span(pelmora_map_blob, pelmora_map_blob_size))).value_or(WorldMap{});
  return map;
}

}  // namespace pelmora::ui
