// The finish report and its filing with the site.
#include <cmath>
#include <string>

#include "core/numbers.hpp"
#include "session/flight_session.hpp"

namespace pelmora {

namespace {
Json whole_seconds(double t) {
  return to_i64_clamped(std::floor(t));
}

Json flags_json(const RuleCounters& c) {
  return Json{{"slew_used", c.slew_used},
              {"max_sim_rate", json_number(c.max_sim_rate)},
              {"sim_rate_seconds", c.sim_rate_seconds},
              {"time_skipped_seconds", c.time_skipped_seconds},
              {"speed_below_10k_seconds", c.speed_below_10k_seconds},
              {"overspeed_seconds", c.overspeed_seconds},
              {"stall_count", c.stall_count},
              {"crashed", c.crashed}};
}

Json landing_json(const std::optional<Landing>& landing) {
  if (!landing) return nullptr;
  return Json{{"fpm", landing->fpm}, {"g", json_number(landing->g)}, {"pitch", json_number(landing->pitch)}};
}

std::string join_reasons(const std::vector<std::string>& reasons) {
  std::string out;
  for (const std::string& reason : reasons) {
    if (!out.empty()) out += ' ';
    out += reason;
  }
  return out;
}
}  // namespace

Json FlightSession::build_report() const {
  Json report = Json::object();
  report["block_off"] = block_off ? whole_seconds(*block_off) : Json(nullptr);
  // Filed before block on: the report ends at the last sample seen.
  const double end_t = block_on ? *block_on : last_sample ? last_sample->t : wall_clock();
  report["block_on"] = whole_seconds(end_t);
  report["fuel_used_kg"] = json_number(fuel_used_kg);
  report["sim"] = sim_key == "auto" ? Json(nullptr) : Json(sim_key);
  report["landing"] = landing_json(landing);
  report["flags"] = flags_json(counters);
  report["final"] = last_sample
                        ? Json{{"lat", json_number(last_sample->lat)}, {"lon", json_number(last_sample->lon)}}
                        : Json(nullptr);
  Json points = Json::array();
  points.get_ref<Json::array_t&>().reserve(pending_positions.size());
  for (const Position& p : pending_positions) points.push_back(position_to_json(p));
  report["points"] = std::move(points);
  return report;
}

SiteResult<FinishResult> FlightSession::finish() {
  if (finish_result) return *finish_result;
  if (!flight_id || !site) return std::unexpected(SiteError{"The flight hasn't started.", 0});
  if (!took_off) log_lines.push_back("Filing a flight that never took off: it won't be approved.");

  SiteResult<FinishResult> result = site->finish_flight(*flight_id, build_report());
  if (!result) {
    log_lines.push_back("Filing failed: " + result.error().message + " Try 'File report' again.");
    return result;
  }
  // The points went up with the report.
  pending_positions.clear();
  if (result->approved) {
    log_lines.push_back("Report filed: score " + std::to_string(result->score) + ", earned " +
                        format_thousands(result->revenue_cr) + " Cr.");
  } else {
    log_lines.push_back("Report filed but NOT approved: " + join_reasons(result->reasons));
  }
  finish_result = *result;
  return result;
}

}  // namespace pelmora
