// The rule figures: sim rate, slew and jumps, crash, speed below 10,000 ft,
// overspeed and stall warnings. Counted only between block off and block on.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/geo.hpp"
#include "core/numbers.hpp"
#include "session/flight_session.hpp"
#include "session/rule_limits.hpp"

namespace pelmora {

namespace {
constexpr double max_time_step_s = 10.0;
constexpr double jump_margin_factor = 3.0;
constexpr double jump_margin_nm = 1.0;

double larger_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

bool finite_position(const FlightSample& s) {
  return std::isfinite(s.lat) && std::isfinite(s.lon);
}
}  // namespace

void FlightSession::apply_rules(const FlightSample& s, double dt, double gap_s) {
  RuleCounters& c = state_.counters;

  const double rate = round_decimals(s.sim_rate, 2);
  if (rate > 1.0 && c.max_sim_rate <= 1.0) {
    push_text("Sim rate " + shortest_decimal(rate) + "x: allowed, but it costs score points.");
  }
  if (rate > c.max_sim_rate) c.max_sim_rate = rate;

  if (s.slew && !c.slew_used) {
    c.slew_used = true;
    push_text("Slew mode detected: this flight won't be approved.");
  }
  if (s.crashed && !c.crashed) {
    c.crashed = true;
    push_text("Crash detected.");
  }

  // A long gap or a clock step backwards says nothing about how the time was spent.
  if (state_.last_sample && dt > 0.0 && dt < max_time_step_s) {
    if (s.sim_rate > 1.0) {
      c.sim_rate_acc += dt;
      c.time_skipped_acc += (s.sim_rate - 1.0) * dt;
      c.sim_rate_seconds = to_i32_clamped(c.sim_rate_acc);
      c.time_skipped_seconds = to_i32_clamped(c.time_skipped_acc);
    }
    if (s.ias_kts > speed_limit_kts && s.alt_ft < speed_limit_below_ft && !s.on_ground) {
      c.speed_below_10k_acc += dt;
      c.speed_below_10k_seconds = to_i32_clamped(c.speed_below_10k_acc);
    }
    if (s.overspeed) {
      c.overspeed_acc += dt;
      c.overspeed_seconds = to_i32_clamped(c.overspeed_acc);
    }
  }

  // However long nothing came (Pelmora down, the simulator restarted, a frozen link),
  // the aircraft may be as far as that time lets it get, and no farther; beyond it,
  // after a break in the samples, it came back where the flight didn't take it.
  if (state_.last_sample && check_jump(s, gap_s) && broken_) note_came_back(s, false);

  // A warning that starts on the ground is not a stall; one that stays on counts once.
  if (s.stall && state_.last_sample && !state_.last_sample->stall && !s.on_ground &&
      c.stall_count < std::numeric_limits<std::int32_t>::max()) {
    ++c.stall_count;
    push_text("Stall warning.");
  }
}

std::optional<double> FlightSession::check_jump(const FlightSample& s, double dt) {
  const FlightSample& prev = *state_.last_sample;
  // An unreadable position is no evidence of a jump (the distance formula would
  // otherwise read it as half the globe).
  if (!finite_position(prev) || !finite_position(s)) return std::nullopt;
  const double d = great_circle_nm(prev.lat, prev.lon, s.lat, s.lon);
  double rate = larger_ignoring_nan(prev.sim_rate, s.sim_rate);
  if (!(rate >= 1.0)) rate = 1.0;
  const double gs = larger_ignoring_nan(prev.gs_kts, s.gs_kts);
  const double limit = rate * gs * (dt / 3600.0) * jump_margin_factor + jump_margin_nm;
  if (!(d > limit)) return std::nullopt;
  if (!state_.counters.slew_used) {
    state_.counters.slew_used = true;
    push_text("Aircraft jumped " + fixed_decimals(d, 1) + " nm: counted as slew.");
  }
  return d;
}

}  // namespace pelmora
