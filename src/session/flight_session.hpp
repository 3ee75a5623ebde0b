// One flight followed sample by sample: phases, block times, the scored landing,
// the rule figures, the track and the finish report. Owned by the tracker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/records.hpp"
#include "api/site_api.hpp"
#include "api/site_error.hpp"
#include "core/json.hpp"
#include "session/landing.hpp"
#include "session/phase.hpp"
#include "session/position.hpp"
#include "session/rule_counters.hpp"
#include "session/sample_window.hpp"
#include "session/session_event.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

class FlightSession {
 public:
  FlightSession() = default;
  FlightSession(FlightPlan plan, std::shared_ptr<SiteApi> site);

  // Feeds one sample; the only operation that moves the phase.
  void update(const FlightSample& sample);
  // Every phase change goes through here, so each one queues exactly one event.
  void set_phase(Phase next);
  void liftoff(double t);
  void record_position(const FlightSample& sample);

  // Turns the queued events into pilot lines on `log_lines`, emptying `events`.
  void drain_events();
  // Moves the points of the last update to the end of `pending_positions`.
  void queue_new_positions();

  // The finish report as sent to the site.
  Json build_report() const;
  // Files the report once; a stored success is returned without a new call.
  SiteResult<FinishResult> finish();

  // Phases and events.
  Phase phase = Phase::Boarding;
  bool took_off = false;
  std::optional<double> block_off;
  std::optional<double> fuel_at_block_off;
  std::optional<double> block_on;
  std::optional<double> fuel_used_kg;
  std::optional<double> airborne_since;
  std::optional<Landing> landing;
  std::optional<double> touchdown_t;
  std::optional<double> parked_since;
  std::optional<Phase> pending_phase;
  double pending_since = 0.0;
  double vs_smoothed = 0.0;
  std::optional<FlightSample> last_sample;
  std::optional<FlightSample> last_airborne_sample;
  SampleWindow recent_samples;
  std::vector<SessionEvent> events;

  // Rule figures, track and report.
  RuleCounters counters;
  std::optional<std::int32_t> flight_id;
  std::shared_ptr<SiteApi> site;
  std::string sim_key;
  FlightPlan plan;
  double last_position_t = std::numeric_limits<double>::lowest();
  std::vector<Position> new_positions;
  std::vector<Position> pending_positions;
  std::vector<std::string> log_lines;
  std::optional<FinishResult> finish_result;

  // "block_on" of a report filed before any sample arrived.
  std::function<double()> wall_clock = wall_clock_seconds;

 private:
  void push_text(std::string text);
  void keep_recent(const FlightSample& sample);
  void apply_rules(const FlightSample& sample, double dt);
  void check_jump(const FlightSample& sample, double dt);
  void step_phase(const FlightSample& sample);
  void select_airborne_phase(double t);
  void ground_contact(const FlightSample& sample);
  void capture_touchdown(const FlightSample& sample);
  void check_parking(const FlightSample& sample);
  void airborne_after_landing(const FlightSample& sample);
  void refine_landing_load(const FlightSample& sample);

  std::size_t points_before_update_ = 0;
};

}  // namespace pelmora
