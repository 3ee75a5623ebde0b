// One flight as the site keeps it, from start to filing or cancel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "request_bodies.hpp"
#include "scoring.hpp"

namespace pelmora::airline_site {

enum class FlightStatus { open, filed, cancelled };

struct FlightRecord {
  std::int32_t id = 0;
  FlightStart start;
  std::int64_t started_at = 0;  // UNIX seconds
  FlightStatus status = FlightStatus::open;
  std::vector<TrackPoint> uploaded;
  std::optional<FinishReport> report;
  std::vector<TrackPoint> track;  // uploaded and filed points merged, once filed
  std::optional<FlightScore> score;
};

}  // namespace pelmora::airline_site
