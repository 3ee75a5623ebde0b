// The bodies the site accepts from a client, read strictly: a body of the wrong
// shape is refused with a text naming the first bad field.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "fault_plan.hpp"

namespace pelmora::airline_site {

// Body of "api/v1/flights".
struct FlightStart {
  std::string dep;  // normalised code
  std::string arr;
  std::string aircraft;
  std::string sim;
  std::string flight_number;
  bool cargo = false;
  std::int32_t pax = 0;
  std::int32_t cargo_kg = 0;
  std::optional<std::int32_t> planned_minutes;
  std::optional<std::int32_t> assignment_id;
  std::optional<std::int32_t> fleet_id;
};

// One element of "points".
struct TrackPoint {
  std::int64_t t = 0;
  std::optional<double> lat;
  std::optional<double> lon;
  std::int32_t alt_ft = 0;
  std::int32_t gs_kts = 0;
  std::int32_t ias_kts = 0;
  std::int32_t vs_fpm = 0;
  std::int32_t hdg = 0;
  std::string phase;
  bool on_ground = false;
};

struct LandingFigures {
  std::int32_t fpm = 0;
  std::optional<double> g;
  std::optional<double> pitch;
};

struct RuleFlags {
  bool slew_used = false;
  double max_sim_rate = 1.0;
  std::int32_t sim_rate_seconds = 0;
  std::int32_t time_skipped_seconds = 0;
  std::int32_t speed_below_10k_seconds = 0;
  std::int32_t overspeed_seconds = 0;
  std::int32_t stall_count = 0;
  bool crashed = false;
};

struct LatLon {
  std::optional<double> lat;
  std::optional<double> lon;
};

// Body of "api/v1/flights/{id}/finish".
struct FinishReport {
  std::optional<std::int64_t> block_off;
  std::int64_t block_on = 0;
  std::optional<double> fuel_used_kg;
  std::optional<std::string> sim;
  std::optional<LandingFigures> landing;
  RuleFlags flags;
  std::optional<LatLon> final_position;
  std::vector<TrackPoint> points;
};

std::expected<FlightStart, std::string> read_flight_start(const Json& body);

// The "points" of a positions upload ({"points": [...]}).
std::expected<std::vector<TrackPoint>, std::string> read_positions_upload(const Json& body);

std::expected<FinishReport, std::string> read_finish_report(const Json& body);

// Body of "admin/fail": {"path", "status", "count", "seconds", "error", "raw"}, all optional.
std::expected<FailRule, std::string> read_fail_rule(const Json& body);

}  // namespace pelmora::airline_site
