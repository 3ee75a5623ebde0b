// The rule figures that are counting right now, as warnings the pilot can act on
// while the flight goes on ("Over 255 kt below 10,000 ft: slow down."). Worked out
// from one progress snapshot to the next: a figure counts when it grew since the
// snapshot before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/rule_counters.hpp"
#include "worker/tracker_types.hpp"

namespace pelmora {

enum class RuleWarningKind { SpeedBelow10k, Overspeed, Stall, SimRate, Slew };

struct RuleWarning {
  RuleWarningKind kind = RuleWarningKind::SpeedBelow10k;
  // What counts and what the pilot can do about it; plain ASCII, so a console
  // shows it as it is.
  std::string text;
  bool operator==(const RuleWarning&) const = default;
};

// What a front end keeps between snapshots of one flight; a new flight starts
// from an empty one.
struct RuleWatch {
  std::optional<RuleCounters> counters;
  // At most one of each kind, in the order of the kinds.
  std::vector<RuleWarning> active;
  bool operator==(const RuleWatch&) const = default;
};

RuleWatch watch_rules(const RuleWatch& before, const FlightProgress& now);

// The warnings `after` has and `before` had not: each stretch of counting starts once.
std::vector<RuleWarning> started_warnings(const RuleWatch& before, const RuleWatch& after);

}  // namespace pelmora
