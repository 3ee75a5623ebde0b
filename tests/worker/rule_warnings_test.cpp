// The live rule warnings, worked out from progress snapshots of a real session fed
// sample streams, the way the tracker sends them: a snapshot every other sample.
#include "worker/rule_warnings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::Flight;
using test_support::flight_start_t;

SessionState after_block_off(Phase phase) {
  SessionState state;
  state.phase = phase;
  state.took_off = phase != Phase::Taxi;
  state.block_off = flight_start_t - 600;
  if (state.took_off) state.airborne_since = flight_start_t - 500;
  return state;
}

std::string kind_name(RuleWarningKind kind) {
  switch (kind) {
    case RuleWarningKind::SpeedBelow10k: return "speed";
    case RuleWarningKind::Overspeed: return "overspeed";
    case RuleWarningKind::Stall: return "stall";
    case RuleWarningKind::SimRate: return "sim rate";
    case RuleWarningKind::Slew: return "slew";
  }
  return "?";
}

std::string shown(const RuleWatch& watch) {
  if (watch.active.empty()) return "-";
  std::string out;
  for (const RuleWarning& w : watch.active) out += (out.empty() ? "" : "+") + kind_name(w.kind);
  return out;
}

struct Watched {
  // What the warnings were, each change once: {"-", "speed", "-"}.
  std::vector<std::string> stretches;
  std::vector<RuleWarning> started;
};

Watched watch(SessionState state, const Flight& flight) {
  FlightSession session(std::move(state), nullptr);
  RuleWatch watch;
  Watched out;
  int n = 0;
  for (const FlightSample& s : flight.samples()) {
    session.update(s);
    session.drain_events();
    if (n++ % 2 != 0) continue;
    const SessionState& st = session.state();
    FlightProgress progress;
    progress.sample = s;
    progress.counters = st.counters;
    progress.phase = st.phase;
    progress.block_off = st.block_off;
    const RuleWatch next = watch_rules(watch, progress);
    for (const RuleWarning& w : started_warnings(watch, next)) out.started.push_back(w);
    watch = next;
    if (out.stretches.empty() || out.stretches.back() != shown(watch)) out.stretches.push_back(shown(watch));
  }
  return out;
}

Flight cruise(double alt_ft) {
  return Flight().with([alt_ft](FlightSample& s) {
    s.on_ground = false;
    s.parking_brake = false;
    s.alt_ft = alt_ft;
    s.gs_kts = s.ias_kts = 230.0;
  });
}

void ias(FlightSample& s, double kts) {
  s.ias_kts = s.gs_kts = kts;
}

TEST(RuleWarnings, ShowWhileAFigureCountsAndStartOncePerStretch) {
  struct Case {
    std::string_view name;
    Phase phase;
    std::function<Flight()> flight;
    std::vector<std::string> stretches;
    int starts;
  };
  const Case cases[] = {
      {"fast below 10,000 ft, then slowed down",
       Phase::Climb,
       [] {
         return cruise(8000)
             .hold(5)
             .with([](FlightSample& s) { ias(s, 280); })
             .hold(10)
             .with([](FlightSample& s) { ias(s, 240); })
             .hold(5);
       },
       {"-", "speed", "-"},
       1},
      {"fast above 10,000 ft is allowed",
       Phase::Cruise,
       [] { return cruise(12000).with([](FlightSample& s) { ias(s, 320); }).hold(10); },
       {"-"},
       0},
      {"just at the limit is not over it",
       Phase::Climb,
       [] { return cruise(8000).with([](FlightSample& s) { ias(s, 255); }).hold(10); },
       {"-"},
       0},
      {"two stretches of speed start twice",
       Phase::Descent,
       [] {
         return cruise(6000)
             .with([](FlightSample& s) { ias(s, 270); })
             .hold(3)
             .with([](FlightSample& s) { ias(s, 240); })
             .hold(3)
             .with([](FlightSample& s) { ias(s, 270); })
             .hold(3);
       },
       {"-", "speed", "-", "speed"},
       2},
      {"overspeed warning on and off",
       Phase::Cruise,
       [] {
         return cruise(30000)
             .hold(2)
             .with([](FlightSample& s) { s.overspeed = true; })
             .hold(4)
             .with([](FlightSample& s) { s.overspeed = false; })
             .hold(2);
       },
       {"-", "overspeed", "-"},
       1},
      {"a stall warning lasts while the horn does",
       Phase::Cruise,
       [] {
         return cruise(5000)
             .hold(2)
             .with([](FlightSample& s) { s.stall = true; })
             .hold(4)
             .with([](FlightSample& s) { s.stall = false; })
             .hold(2);
       },
       {"-", "stall", "-"},
       1},
      {"a stall horn on the ground is no stall",
       Phase::Taxi,
       [] { return Flight().taxi(2, 10).with([](FlightSample& s) { s.stall = true; }).hold(3); },
       {"-"},
       0},
      {"sim rate above 1x, then back",
       Phase::Cruise,
       [] {
         return cruise(30000)
             .hold(2)
             .with([](FlightSample& s) { s.sim_rate = 2.0; })
             .hold(4)
             .with([](FlightSample& s) { s.sim_rate = 1.0; })
             .hold(2);
       },
       {"-", "sim rate", "-"},
       1},
      {"slew mode on and off",
       Phase::Cruise,
       [] {
         return cruise(30000)
             .hold(2)
             .with([](FlightSample& s) { s.slew = true; })
             .hold(3)
             .with([](FlightSample& s) { s.slew = false; })
             .hold(2);
       },
       {"-", "slew", "-"},
       1},
      {"fast and overspeeding at once",
       Phase::Descent,
       [] {
         return cruise(9000)
             .hold(2)
             .with([](FlightSample& s) {
               ias(s, 300);
               s.overspeed = true;
             })
             .hold(3)
             .with([](FlightSample& s) { s.overspeed = false; })
             .hold(2);
       },
       {"-", "speed+overspeed", "speed"},
       2},
      // Before block off nothing counts, so nothing warns.
      {"sim rate at the gate",
       Phase::Boarding,
       [] { return Flight().parked(2).with([](FlightSample& s) { s.sim_rate = 4.0; }).hold(3); },
       {"-"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionState state = c.phase == Phase::Boarding ? SessionState{} : after_block_off(c.phase);
    const Watched watched = watch(state, c.flight());
    EXPECT_EQ(watched.stretches, c.stretches);
    EXPECT_EQ(static_cast<int>(watched.started.size()), c.starts);
  }
}

TEST(RuleWarnings, TextsSayWhatCountsAndWhatToDo) {
  const Watched fast =
      watch(after_block_off(Phase::Climb), cruise(8000).with([](FlightSample& s) { ias(s, 280); }).hold(2));
  ASSERT_EQ(fast.started.size(), 1u);
  EXPECT_EQ(fast.started[0].text, "Over 255 kt below 10,000 ft: slow down.");

  const Watched rate = watch(after_block_off(Phase::Cruise),
                             cruise(30000).with([](FlightSample& s) { s.sim_rate = 1.5; }).hold(2));
  ASSERT_EQ(rate.started.size(), 1u);
  EXPECT_EQ(rate.started[0].text, "Sim rate 1.5x: set it back to 1x, time above 1x costs points.");

  // The rate as the simulator sent it, believed no higher than the session does.
  const Watched endless =
      watch(after_block_off(Phase::Cruise),
            cruise(30000)
                .with([](FlightSample& s) { s.sim_rate = std::numeric_limits<double>::infinity(); })
                .hold(2));
  ASSERT_EQ(endless.started.size(), 1u);
  EXPECT_EQ(endless.started[0].text, "Sim rate 1000x: set it back to 1x, time above 1x costs points.");
}

// A resumed flight's first snapshot already holds what it counted before: that is
// no warning, and neither is a figure that no longer grows.
TEST(RuleWarnings, FiguresCountedBeforeAreNoWarning) {
  SessionState state = after_block_off(Phase::Cruise);
  state.counters.speed_below_10k_acc = 120.0;
  state.counters.speed_below_10k_seconds = 120;
  state.counters.stall_count = 2;
  state.counters.slew_used = true;
  const Watched watched = watch(state, cruise(8000).hold(5));
  EXPECT_EQ(watched.stretches, std::vector<std::string>{"-"});
  EXPECT_TRUE(watched.started.empty());
}

}  // namespace
}  // namespace pelmora
