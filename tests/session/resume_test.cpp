// A flight put back after Pelmora was down: the gap counts for nothing, and the
// aircraft may only be as far as the simulator could fly it in the time away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::flight_start_t;

FlightSample cruise_at(double t, double lat) {
  FlightSample s;
  s.t = t;
  s.lat = lat;
  s.lon = 8.0;
  s.alt_ft = 20000;
  s.gs_kts = 300;
  s.ias_kts = 250;
  return s;
}

// Cruising since block off ten minutes ago, last seen at 50° N.
SessionState saved_in_cruise() {
  SessionState state;
  state.phase = Phase::Cruise;
  state.took_off = true;
  state.block_off = flight_start_t - 600;
  state.airborne_since = flight_start_t - 500;
  state.last_sample = cruise_at(flight_start_t, 50.0);
  state.sim_key = "xplane";
  return state;
}

std::vector<std::string> lines_of(FlightSession& session) {
  std::vector<std::string> out;
  for (std::string& line : session.take_log_lines()) {
    if (!line.starts_with("Phase: ")) out.push_back(std::move(line));
  }
  return out;
}

TEST(ResumedFlight, TheGapCountsForNothingAndOnlyAJumpIsSlew) {
  struct Case {
    const char* name;
    double away_s;
    double moved_nm;
    double back_gs_kts;
    std::vector<std::string> lines;
    bool slew;
  };
  const std::string fast = "Sim rate 4x: allowed, but it costs score points.";
  // At 300 kt (the last journaled speed) the allowance is 1 nm plus three times what
  // 300 kt covers in the time away, at the 4x rate the aircraft comes back with.
  const Case cases[] = {
      {"where it left off, 30 min later", 1800, 0.0, 300, {"Resumed after 30 min.", fast}, false},
      {"a few seconds, inside the usual time step", 5, 0.0, 300, {"Resumed after 0 min.", fast}, false},
      {"flew on 2.5 nm in the 30 s it took to restart", 30, 2.5, 300, {"Resumed after 1 min.", fast}, false},
      {"flew on at the usual rate for 2 min", 120, 10.0, 300, {"Resumed after 2 min.", fast}, false},
      {"faster on return than when last seen", 30, 12.0, 500, {"Resumed after 1 min.", fast}, false},
      {"20 nm away after 10 s",
       10,
       20.0,
       300,
       {"Resumed after 0 min.", fast, "Aircraft jumped 20.0 nm: counted as slew.",
        "X-Plane came back 20.0 nm away after 10 s without data: the aircraft was moved, so this flight "
        "can't be filed as flown."},
       true},
      {"a clock that stepped back allows only the margin",
       -30,
       2.0,
       300,
       {"Resumed after 0 min.", fast, "Aircraft jumped 2.0 nm: counted as slew.",
        "X-Plane came back 2.0 nm away after 0 s without data: the aircraft was moved, so this flight can't "
        "be filed as flown."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightSession session(saved_in_cruise(), nullptr);
    session.resumed();
    // Back with a sim rate and an overspeed warning: neither may count the gap.
    FlightSample back = cruise_at(flight_start_t + c.away_s, 50.0 + c.moved_nm / 60.0);
    back.gs_kts = c.back_gs_kts;
    back.sim_rate = 4;
    back.overspeed = true;
    session.update(back);
    EXPECT_EQ(lines_of(session), c.lines);
    const RuleCounters& figures = session.state().counters;
    EXPECT_EQ(figures.slew_used, c.slew);
    EXPECT_EQ(session.state().discontinuity.has_value(), c.slew) << "filed only by the pilot";
    EXPECT_EQ(figures.sim_rate_acc, 0.0);
    EXPECT_EQ(figures.time_skipped_acc, 0.0);
    EXPECT_EQ(figures.overspeed_acc, 0.0);

    // From the next sample on, time counts again as usual.
    FlightSample next = back;
    next.t += 1;
    next.lat += 300.0 / 3600.0 / 60.0;
    session.update(next);
    EXPECT_EQ(session.state().counters.overspeed_acc, 1.0);
  }
}

TEST(ResumedFlight, OnlyTheFirstSampleIsHeldToWhereItLeftOff) {
  FlightSession session(saved_in_cruise(), nullptr);
  session.resumed();
  session.update(cruise_at(flight_start_t + 60, 50.0));
  session.take_log_lines();
  // An ordinary step at cruise speed afterwards is no jump, and says nothing.
  session.update(cruise_at(flight_start_t + 70, 50.0 + 300.0 * 10 / 3600.0 / 60.0));
  EXPECT_TRUE(lines_of(session).empty());
  EXPECT_FALSE(session.state().counters.slew_used);
}

}  // namespace
}  // namespace pelmora
