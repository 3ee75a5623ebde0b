// One flight followed sample by sample: phases, block times, the scored landing,
// the rule figures, the track and the finish report. Owned by the tracker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/position.hpp"
#include "api/records.hpp"
#include "api/site_api.hpp"
#include "api/site_error.hpp"
#include "core/json.hpp"
#include "session/position.hpp"
#include "session/session_event.hpp"
#include "session/session_state.hpp"
#include "sim/flight_sample.hpp"

namespace pelmora {

class FlightSession {
 public:
  FlightSession() = default;
  FlightSession(FlightPlan plan, std::shared_ptr<SiteApi> site);
  // Carries on a flight from a state taken out of an earlier session.
  FlightSession(SessionState state, std::shared_ptr<SiteApi> site);

  // Feeds one sample; the only operation that moves the phase.
  void update(const FlightSample& sample);

  // Pelmora was down and this session carries on from a saved state. The next
  // sample says how long for ("Resumed after {m} min."), counts no time into any
  // figure, and must be no farther from where the last one left off than the time
  // away allows at the faster of the two ground speeds (else it counts as slew).
  void resumed();

  // The link found the simulator again, or the simulator loaded another flight: the
  // next sample needn't follow from the last one. It is held to the jump rule with
  // the time between them, counts no time into any figure, and can't be a touchdown.
  void rejoined();

  // The site opened the flight under this number.
  void opened(std::int32_t flight_id);
  // The link that delivers the samples; "auto" until one answers.
  void set_sim_key(std::string key);
  // The site took the first `count` pending points.
  void positions_sent(std::size_t count);

  // Turns the queued events into pilot lines, emptying the queue.
  void drain_events();
  // The pilot lines so far (queued events included), handed over once.
  std::vector<std::string> take_log_lines();
  // Moves the points of the last update to the end of the pending points.
  void queue_new_positions();

  // The finish report as sent to the site.
  Json build_report() const;
  // Where the report's flight ends: block on, or else the last sample (the clock
  // of this machine before any sample).
  double report_end_t() const;
  // Files the report once; a stored success is returned without a new call.
  SiteResult<FinishResult> finish();

  // finish() in two halves, for a caller that makes the call elsewhere: the report
  // to send, with the number of pending points it carries, or the answer there
  // already is (the stored success, or the flight not yet opened).
  struct Filing {
    std::int32_t flight_id = 0;
    Json report;
    std::size_t points = 0;
  };
  std::expected<Filing, SiteResult<FinishResult>> begin_filing();
  // What the site answered to that report; points made since it was built stay pending.
  SiteResult<FinishResult> end_filing(SiteResult<FinishResult> result, std::size_t points);

  const SessionState& state() const { return state_; }
  Phase phase() const { return state_.phase; }
  const SiteApi* site() const { return site_.get(); }
  SiteApi* site() { return site_.get(); }
  // Events since the last drain, and the points of the last update.
  const std::vector<SessionEvent>& events() const { return events_; }
  const std::vector<Position>& new_positions() const { return new_positions_; }
  const std::vector<std::string>& log_lines() const { return log_lines_; }
  // The last update added a touchdown to the evidence or completed one's window.
  bool evidence_changed() const { return evidence_changed_; }

  // "block_on" of a report filed before any sample arrived.
  void set_wall_clock(std::function<double()> clock) { wall_clock_ = std::move(clock); }

 private:
  // Every phase change goes through here, so each one queues exactly one event.
  void set_phase(Phase next);
  void liftoff(double t);
  void record_position(const FlightSample& sample);
  void push_text(std::string text);
  void add_line(std::string line);
  void keep_recent(const FlightSample& sample);
  void apply_rules(const FlightSample& sample, double dt, double gap_s);
  // The distance when the aircraft moved farther than `dt` lets it fly.
  std::optional<double> check_jump(const FlightSample& sample, double dt);
  // The samples before this one no longer lead to it: the windows and the average
  // start again from it.
  void start_afresh(const FlightSample& sample);
  // The aircraft came back where the flight didn't take it; told once the sample's
  // steps are done.
  void note_came_back(const FlightSample& sample, bool no_landing);
  void tell_came_back(const FlightSample& sample);
  // The wheels met the ground right after samples in the air, on the same connection.
  bool approach_seen() const;
  void announce_resume(const FlightSample& sample);
  void step_phase(const FlightSample& sample);
  void select_airborne_phase(double t);
  void ground_contact(const FlightSample& sample);
  void capture_touchdown(const FlightSample& sample);
  void check_parking(const FlightSample& sample);
  void airborne_after_landing(const FlightSample& sample);
  void refine_landing_load(const FlightSample& sample);
  void track_touchdowns(const FlightSample& sample, const std::optional<FlightSample>& previous);

  SessionState state_;
  std::shared_ptr<SiteApi> site_;
  std::function<double()> wall_clock_ = wall_clock_seconds;
  // What the last updates produced, until the owner collects it.
  std::vector<SessionEvent> events_;
  std::vector<Position> new_positions_;
  std::vector<std::string> log_lines_;
  std::size_t points_before_update_ = 0;
  bool resume_pending_ = false;
  bool rejoin_pending_ = false;
  // Set during the first update after a resume.
  bool resuming_ = false;
  // Set during an update whose sample doesn't follow from the one before: a resume,
  // the link rejoined, or a gap longer than a touchdown's approach allows.
  bool broken_ = false;
  std::optional<Discontinuity> came_back_;
  // The end of the report on its way to the site.
  std::optional<double> filing_block_on_;
  // How this update's scored touchdown was read, for its evidence.
  std::optional<ScoredBy> scored_now_;
  bool evidence_changed_ = false;
};

}  // namespace pelmora
