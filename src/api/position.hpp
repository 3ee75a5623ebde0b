// One track point as the site takes it, in uploads and in the finish report.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.hpp"

namespace pelmora {

struct Position {
  std::int64_t t = 0;
  double lat = 0.0;
  double lon = 0.0;
  std::int32_t alt_ft = 0;
  std::int32_t gs_kts = 0;
  std::int32_t ias_kts = 0;
  std::int32_t vs_fpm = 0;
  std::int32_t hdg = 0;
  std::string phase;
  bool on_ground = false;
  bool operator==(const Position&) const = default;
};

Json position_to_json(const Position& position);

}  // namespace pelmora
