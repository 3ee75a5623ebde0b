// Which rule figures count now, from the growth of the counters between snapshots.
#include "worker/rule_warnings.hpp"

#include <algorithm>

#include "core/numbers.hpp"
#include "session/rule_limits.hpp"

namespace pelmora {

namespace {

bool has(const std::vector<RuleWarning>& warnings, RuleWarningKind kind) {
  return std::any_of(warnings.begin(), warnings.end(),
                     [kind](const RuleWarning& w) { return w.kind == kind; });
}

std::string speed_text() {
  return "Over " + format_thousands(speed_limit_kts) + " kt below " + format_thousands(speed_limit_below_ft) +
         " ft: slow down.";
}

std::string sim_rate_text(double sim_rate) {
  // The sample as the simulator sent it: the session believes no more than this.
  const double rate = round_decimals(std::min(sim_rate, highest_sim_rate), 2);
  // A rate just above 1x counts, but reads as 1x once rounded.
  const std::string shown = rate > 1.0 ? shortest_decimal(rate) : "above 1";
  return "Sim rate " + shown + "x: set it back to 1x, time above 1x costs points.";
}

}  // namespace

RuleWatch watch_rules(const RuleWatch& before, const FlightProgress& now) {
  const RuleCounters& c = now.counters;
  const FlightSample& s = now.sample;
  RuleWatch after{.counters = c, .active = {}};
  // Without a snapshot before there is nothing to tell growth from a figure that
  // was already there (a resumed flight's).
  if (!before.counters) return after;
  const RuleCounters& was = *before.counters;
  const auto add = [&after](RuleWarningKind kind, std::string text) {
    after.active.push_back({kind, std::move(text)});
  };

  if (c.speed_below_10k_acc > was.speed_below_10k_acc) add(RuleWarningKind::SpeedBelow10k, speed_text());
  if (c.overspeed_acc > was.overspeed_acc) {
    add(RuleWarningKind::Overspeed, "Overspeed warning: slow down until it stops.");
  }
  // The count grows once per warning; the warning lasts while the horn does.
  const bool stalling = s.stall && !s.on_ground && now.phase != Phase::Arrived;
  if (c.stall_count > was.stall_count || (stalling && has(before.active, RuleWarningKind::Stall))) {
    add(RuleWarningKind::Stall, "Stall warning: lower the nose and add power.");
  }
  if (c.sim_rate_acc > was.sim_rate_acc) add(RuleWarningKind::SimRate, sim_rate_text(s.sim_rate));
  // Slew mode seen outside block off to block on was not counted.
  if (s.slew && c.slew_used && now.phase != Phase::Arrived) {
    add(RuleWarningKind::Slew, "Slew mode on: turn it off, a slewed flight won't be approved.");
  }
  return after;
}

std::vector<RuleWarning> started_warnings(const RuleWatch& before, const RuleWatch& after) {
  std::vector<RuleWarning> started;
  for (const RuleWarning& w : after.active) {
    if (!has(before.active, w.kind)) started.push_back(w);
  }
  return started;
}

}  // namespace pelmora
