// The phase machine: block times, lift-off, the scored touchdown, parking, and
// the track points taken along the way.
#include "session/flight_session.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "session/contact_rate.hpp"
#include "session/rule_limits.hpp"
#include "sim/sim_table.hpp"

namespace pelmora {

namespace {
constexpr double block_off_kts = 3.0;
constexpr double taxi_to_takeoff_kts = 40.0;
constexpr double abandon_takeoff_kts = 25.0;
constexpr double landed_to_taxi_in_kts = 30.0;
constexpr double parked_kts = 1.0;
constexpr double recent_window_s = 1.5;
constexpr double bounce_window_s = 20.0;
constexpr double airborne_again_s = 60.0;
constexpr double phase_confirm_s = 10.0;
constexpr double parked_for_block_on_s = 3.0;
constexpr double load_window_s = 1.5;
constexpr double climb_fpm = 400.0;
constexpr double level_fpm = 200.0;
constexpr double track_interval_airborne_s = 10.0;
constexpr double track_interval_ground_s = 30.0;
}  // namespace

FlightSession::FlightSession(FlightPlan plan, std::shared_ptr<SiteApi> site) : site_(std::move(site)) {
  state_.plan = std::move(plan);
}

FlightSession::FlightSession(SessionState state, std::shared_ptr<SiteApi> site)
    : state_(std::move(state)), site_(std::move(site)) {}

void FlightSession::resumed() {
  resume_pending_ = true;
}

void FlightSession::rejoined() {
  rejoin_pending_ = true;
}

void FlightSession::opened(std::int32_t flight_id) {
  state_.flight_id = flight_id;
}

void FlightSession::set_sim_key(std::string key) {
  state_.sim_key = std::move(key);
}

void FlightSession::positions_sent(std::size_t count) {
  auto& pending = state_.pending_positions;
  pending.erase(pending.begin(),
                pending.begin() + static_cast<std::ptrdiff_t>(std::min(count, pending.size())));
}

void FlightSession::update(const FlightSample& input) {
  if (state_.phase == Phase::Arrived) return;

  // A time stamp that is not a number would freeze every timer it touches.
  FlightSample sample = input;
  if (!std::isfinite(sample.t)) sample.t = state_.last_sample ? state_.last_sample->t : 0.0;
  // An endless rate is still a rate above 1×: kept as the highest believed, so the
  // report shows it instead of a null the site can't judge.
  if (sample.sim_rate > highest_sim_rate) sample.sim_rate = highest_sim_rate;
  const double t = sample.t;
  points_before_update_ = new_positions_.size();
  evidence_changed_ = false;

  resuming_ = std::exchange(resume_pending_, false) && state_.last_sample;
  const bool rejoined = std::exchange(rejoin_pending_, false) && state_.last_sample;
  const double gap_s = state_.last_sample ? std::max(t - state_.last_sample->t, 0.0) : 0.0;
  broken_ = state_.last_sample && (resuming_ || rejoined || gap_s > approach_gap_s);
  came_back_.reset();
  if (resuming_) announce_resume(sample);

  double dt = 0.0;
  if (!state_.last_sample) {
    if (std::isfinite(sample.vs_fpm)) state_.vs_smoothed = sample.vs_fpm;
  } else {
    // The time Pelmora or the simulator was away is no time flown.
    dt = resuming_ || rejoined ? 0.0 : gap_s;
    // One unreadable vertical speed must not poison the average for the rest of the flight.
    const double smoothed = 0.8 * state_.vs_smoothed + 0.2 * sample.vs_fpm;
    if (std::isfinite(smoothed)) state_.vs_smoothed = smoothed;
  }
  if (broken_) start_afresh(sample);
  keep_recent(sample);
  keep_lead_in(state_.evidence_lead_in, evidence_sample(sample));

  const Phase phase_before = state_.phase;
  if (state_.block_off && !state_.block_on) apply_rules(sample, dt, gap_s);
  step_phase(sample);
  tell_came_back(sample);
  track_touchdowns(sample, state_.last_sample);

  refine_landing_load(sample);
  if (!sample.on_ground) state_.last_airborne_sample = sample;
  const double interval = sample.on_ground ? track_interval_ground_s : track_interval_airborne_s;
  // A clock step backwards past the last point starts the spacing again rather
  // than leaving a gap in the track until the clock catches up.
  if (state_.phase != phase_before || t - state_.last_position_t >= interval || !state_.last_sample ||
      t < state_.last_position_t) {
    record_position(sample);
  }
  state_.last_sample = sample;
}

void FlightSession::keep_recent(const FlightSample& sample) {
  state_.recent_samples.push_back(sample);
  // Samples stamped later than this one belong to a clock that has since stepped
  // back; dropping them keeps the window bounded.
  while (state_.recent_samples.size() > 1 && (state_.recent_samples.front().t < sample.t - recent_window_s ||
                                              state_.recent_samples.front().t > sample.t)) {
    state_.recent_samples.pop_front();
  }
}

void FlightSession::start_afresh(const FlightSample& s) {
  state_.recent_samples = {};
  state_.evidence_lead_in = {};
  if (std::isfinite(s.vs_fpm)) state_.vs_smoothed = s.vs_fpm;
  state_.pending_phase.reset();
  state_.pending_since = 0.0;
}

bool FlightSession::approach_seen() const {
  return state_.last_sample && !state_.last_sample->on_ground && !broken_;
}

void FlightSession::note_came_back(const FlightSample& s, bool no_landing) {
  if (came_back_) {
    came_back_->no_landing = came_back_->no_landing || no_landing;
    return;
  }
  const FlightSample& before = *state_.last_sample;
  came_back_ = Discontinuity{.t = s.t,
                             .gap_s = std::max(s.t - before.t, 0.0),
                             .lat = s.lat,
                             .lon = s.lon,
                             .no_landing = no_landing,
                             .moved_nm = great_circle_nm(before.lat, before.lon, s.lat, s.lon)};
}

void FlightSession::tell_came_back(const FlightSample& s) {
  if (!came_back_) return;
  // Counted like a jump: whatever happened while nobody watched wasn't flown here.
  state_.counters.slew_used = true;
  if (!state_.discontinuity) state_.discontinuity = came_back_;
  push_text(discontinuity_text(*came_back_, sim_name_for_key(state_.sim_key)));
  // where it came back shows in the track
  record_position(s);
}

void FlightSession::announce_resume(const FlightSample& s) {
  const double away_s = std::max(s.t - state_.last_sample->t, 0.0);
  push_text("Resumed after " + std::to_string(to_i64_clamped(std::round(away_s / 60.0))) + " min.");
}

void FlightSession::set_phase(Phase next) {
  if (next == state_.phase) return;
  state_.phase = next;
  events_.push_back(SessionEvent::phase_change(next));
}

void FlightSession::liftoff(double t) {
  state_.airborne_since = t;
  state_.pending_phase.reset();
  state_.pending_since = 0.0;
  state_.took_off = true;
  set_phase(Phase::Climb);
}

void FlightSession::push_text(std::string text) {
  events_.push_back(SessionEvent::text(std::move(text)));
}

void FlightSession::step_phase(const FlightSample& s) {
  const double t = s.t;
  switch (state_.phase) {
    case Phase::Boarding:
      if (s.on_ground) {
        if (s.gs_kts >= block_off_kts) {
          state_.block_off = t;
          state_.fuel_at_block_off = s.fuel_kg;
          push_text("Pushback/taxi: block off.");
          set_phase(Phase::Taxi);
        }
      } else {
        // Tracking started in the air: block off is this sample, without its text.
        if (!state_.block_off) state_.block_off = t;
        if (!state_.fuel_at_block_off) state_.fuel_at_block_off = s.fuel_kg;
        liftoff(t);
      }
      break;
    case Phase::Taxi:
      if (!s.on_ground) {
        liftoff(t);
      } else if (s.gs_kts >= taxi_to_takeoff_kts) {
        set_phase(Phase::Takeoff);
      }
      break;
    case Phase::Takeoff:
      if (!s.on_ground) {
        liftoff(t);
      } else if (s.gs_kts < abandon_takeoff_kts) {
        set_phase(Phase::Taxi);
      }
      break;
    case Phase::Climb:
    case Phase::Cruise:
    case Phase::Descent:
      if (s.on_ground) {
        ground_contact(s);
      } else if (state_.last_sample && state_.last_sample->on_ground) {
        // Off again from where the simulator put it back on the ground.
        liftoff(t);
      } else {
        select_airborne_phase(t);
      }
      break;
    case Phase::Landed:
      if (s.on_ground) {
        state_.airborne_since.reset();
        if (s.gs_kts < landed_to_taxi_in_kts) set_phase(Phase::TaxiIn);
      } else {
        if (!state_.airborne_since || *state_.airborne_since > t) state_.airborne_since = t;
        if (t - *state_.airborne_since > airborne_again_s) {
          state_.landing.reset();
          state_.touchdown_t.reset();
          unscore(state_.evidence);
          push_text("Go-around: the next touchdown will be scored.");
          set_phase(Phase::Climb);
        }
      }
      break;
    case Phase::TaxiIn:
      if (s.on_ground) {
        state_.airborne_since.reset();
        check_parking(s);
      } else {
        airborne_after_landing(s);
      }
      break;
    case Phase::Arrived: break;
  }
}

void FlightSession::select_airborne_phase(double t) {
  std::optional<Phase> candidate;
  if (state_.vs_smoothed > climb_fpm) {
    candidate = Phase::Climb;
  } else if (state_.vs_smoothed < -climb_fpm) {
    candidate = Phase::Descent;
  } else if (std::abs(state_.vs_smoothed) < level_fpm) {
    candidate = Phase::Cruise;
  }
  if (!candidate || *candidate == state_.phase) {
    state_.pending_phase.reset();
    state_.pending_since = 0.0;
    return;
  }
  if (candidate != state_.pending_phase || state_.pending_since > t) {
    state_.pending_phase = candidate;
    state_.pending_since = t;
  }
  if (t - state_.pending_since >= phase_confirm_s) {
    state_.pending_phase.reset();
    state_.pending_since = 0.0;
    set_phase(*candidate);
  }
}

void FlightSession::ground_contact(const FlightSample& s) {
  // On the ground without having been seen coming down: the simulator put it there
  // (restarted at a gate, a flight loaded) and there is no landing to score. Held
  // there, it stays in the air's phase until it leaves the ground again.
  if (!approach_seen()) {
    if (state_.last_sample && !state_.last_sample->on_ground) note_came_back(s, true);
    return;
  }
  // Back on the runway within moments of lifting off is still the take-off.
  if (!state_.landing && (!state_.airborne_since || s.t - *state_.airborne_since < bounce_window_s)) {
    set_phase(Phase::Takeoff);
    return;
  }
  state_.airborne_since.reset();
  if (state_.landing) {
    set_phase(Phase::Landed);
    record_position(s);
    return;
  }
  capture_touchdown(s);
}

void FlightSession::capture_touchdown(const FlightSample& s) {
  double v = s.vs_fpm;
  if (s.touchdown_fpm && *s.touchdown_fpm < -1.0) {
    v = *s.touchdown_fpm;
    scored_now_ = ScoredBy::SimMeasured;
  } else if (const auto at_contact = rate_at_contact(state_.recent_samples, s)) {
    // The sample on the ground often reads the rate after the wheels stopped it,
    // and the lowest of the seconds before is the sink before the flare.
    v = *at_contact;
    scored_now_ = ScoredBy::AtContact;
  } else {
    scored_now_ = ScoredBy::ContactSample;
  }
  Landing scored;
  scored.fpm = to_i32_clamped(round_half_even(std::min(v, 0.0)));
  scored.g = round_decimals(s.g, 2);
  const FlightSample& before_contact = state_.last_airborne_sample ? *state_.last_airborne_sample : s;
  scored.pitch = round_decimals(before_contact.pitch, 1);
  state_.landing = scored;
  state_.touchdown_t = s.t;
  push_text("Touchdown: " + std::to_string(std::llabs(static_cast<long long>(scored.fpm))) + " fpm, " +
            fixed_decimals(scored.g, 2) + " G.");
  set_phase(Phase::Landed);
  record_position(s);
}

void FlightSession::track_touchdowns(const FlightSample& s, const std::optional<FlightSample>& previous) {
  TouchdownEvidence& evidence = state_.evidence;
  const auto scored = std::exchange(scored_now_, std::nullopt);
  const bool was_airborne = previous && !previous->on_ground;
  // Ground contact during the take-off is no touchdown; one after the landing is a
  // bounce or a touch-and-go.
  const bool after_landing = state_.phase == Phase::Landed || state_.phase == Phase::TaxiIn;
  if (scored || (s.on_ground && was_airborne && after_landing)) {
    add_touchdown(evidence, state_.evidence_lead_in, s, scored);
    evidence_changed_ = true;
  } else if (!s.on_ground && previous && previous->on_ground) {
    note_liftoff(evidence, s.t);
  }
  const auto previous_t = previous ? std::optional(previous->t) : std::nullopt;
  if (follow_touchdown(evidence, evidence_sample(s), previous_t)) evidence_changed_ = true;
}

void FlightSession::refine_landing_load(const FlightSample& s) {
  // The load peaks just after the wheels touch; the highest in the window is scored.
  if (state_.landing && state_.touchdown_t && s.t - *state_.touchdown_t <= load_window_s &&
      s.g > state_.landing->g) {
    state_.landing->g = round_decimals(s.g, 2);
  }
}

void FlightSession::airborne_after_landing(const FlightSample& s) {
  if (!state_.airborne_since || *state_.airborne_since > s.t) state_.airborne_since = s.t;
  state_.parked_since.reset();
  if (s.t - *state_.airborne_since > airborne_again_s) {
    const double left_ground = *state_.airborne_since;
    state_.landing.reset();
    state_.touchdown_t.reset();
    unscore(state_.evidence);
    push_text("Took off again: the next touchdown will be scored.");
    liftoff(s.t);
    state_.airborne_since = left_ground;
  }
}

void FlightSession::check_parking(const FlightSample& s) {
  const bool parked = s.gs_kts < parked_kts && (s.parking_brake || !s.engine_running);
  if (!parked) {
    state_.parked_since.reset();
    return;
  }
  if (!state_.parked_since || *state_.parked_since > s.t) state_.parked_since = s.t;
  if (s.t - *state_.parked_since < parked_for_block_on_s) return;
  state_.block_on = s.t;
  if (state_.fuel_at_block_off && *state_.fuel_at_block_off > 0 && s.fuel_kg > 0) {
    // Refuelling during the flight must not show up as negative burn.
    state_.fuel_used_kg = std::max(round_decimals(*state_.fuel_at_block_off - s.fuel_kg, 1), 0.0);
  }
  push_text("Parked: block on.");
  set_phase(Phase::Arrived);
}

void FlightSession::record_position(const FlightSample& sample) {
  // The touchdown records its point early; the regular check must not double it.
  if (sample.t == state_.last_position_t && new_positions_.size() > points_before_update_) return;
  state_.last_position_t = sample.t;
  new_positions_.push_back(make_position(sample, state_.phase));
}

void FlightSession::drain_events() {
  for (const SessionEvent& event : events_) log_lines_.push_back(event_line(event));
  events_.clear();
}

void FlightSession::add_line(std::string line) {
  // What the samples said comes first.
  drain_events();
  log_lines_.push_back(std::move(line));
}

std::vector<std::string> FlightSession::take_log_lines() {
  drain_events();
  return std::exchange(log_lines_, {});
}

void FlightSession::queue_new_positions() {
  auto& pending = state_.pending_positions;
  pending.insert(pending.end(), std::make_move_iterator(new_positions_.begin()),
                 std::make_move_iterator(new_positions_.end()));
  new_positions_.clear();
}

}  // namespace pelmora
