// The finish report and its filing with the site.
#include <cmath>
#include <string>

#include "core/numbers.hpp"
#include "core/text.hpp"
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

double FlightSession::report_end_t() const {
  // Filed before block on: the report ends at the last sample seen.
  return state_.block_on ? *state_.block_on : state_.last_sample ? state_.last_sample->t : wall_clock_();
}

Json FlightSession::build_report() const {
  Json report = Json::object();
  report["block_off"] = state_.block_off ? whole_seconds(*state_.block_off) : Json(nullptr);
  report["block_on"] = whole_seconds(report_end_t());
  report["fuel_used_kg"] = json_number(state_.fuel_used_kg);
  report["sim"] = state_.sim_key == "auto" ? Json(nullptr) : Json(state_.sim_key);
  report["landing"] = landing_json(state_.landing);
  report["flags"] = flags_json(state_.counters);
  report["final"] = state_.last_sample ? Json{{"lat", json_number(state_.last_sample->lat)},
                                              {"lon", json_number(state_.last_sample->lon)}}
                                       : Json(nullptr);
  Json points = Json::array();
  points.get_ref<Json::array_t&>().reserve(state_.pending_positions.size());
  for (const Position& p : state_.pending_positions) points.push_back(position_to_json(p));
  report["points"] = std::move(points);
  return report;
}

SiteResult<FinishResult> FlightSession::finish() {
  auto filing = begin_filing();
  if (!filing) return std::move(filing.error());
  return end_filing(site_->finish_flight(filing->flight_id, filing->report), filing->points);
}

std::expected<FlightSession::Filing, SiteResult<FinishResult>> FlightSession::begin_filing() {
  using Answer = SiteResult<FinishResult>;
  if (state_.finish_result) return std::unexpected(Answer(*state_.finish_result));
  if (!state_.flight_id || !site_)
    return std::unexpected(Answer(std::unexpected(SiteError{"The flight hasn't started.", 0})));
  if (!state_.took_off) add_line("Filing a flight that never took off: it won't be approved.");
  filing_block_on_ = report_end_t();
  return Filing{
      .flight_id = *state_.flight_id, .report = build_report(), .points = state_.pending_positions.size()};
}

SiteResult<FinishResult> FlightSession::end_filing(SiteResult<FinishResult> result, std::size_t points) {
  if (!result) {
    // A flight the site doesn't know can't be filed again; the owner says so.
    if (!result.error().not_found()) {
      add_line("Filing failed: " + as_sentence(result.error().message) +
               " Nothing is lost: it is filed again by itself once parked, or when you file again.");
    }
    return result;
  }
  // The points went up with the report.
  positions_sent(points);
  // Filed before parking, the report's end is the flight's block on from now on, so
  // the logbook and the card show the times the site has.
  if (!state_.block_on && filing_block_on_) state_.block_on = filing_block_on_;
  if (result->approved) {
    add_line("Report filed: score " + std::to_string(result->score) + ", earned " +
             format_thousands(result->revenue_cr) + " Cr.");
  } else {
    add_line("Report filed but NOT approved: " + join_reasons(result->reasons));
  }
  state_.finish_result = *result;
  return result;
}

}  // namespace pelmora
