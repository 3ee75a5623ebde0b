// A flight put back after Pelmora was down: the gap counts for nothing, and the
// aircraft has to be where it was.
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
  return state;
}

std::vector<std::string> lines_of(FlightSession& session) {
  std::vector<std::string> out;
  for (std::string& line : session.take_log_lines()) {
    if (!line.starts_with("Phase: ")) out.push_back(std::move(line));
  }
  return out;
}

TEST(ResumedFlight, TheGapCountsForNothingAndAJumpIsSlew) {
  struct Case {
    const char* name;
    double away_s;
    double moved_nm;
    std::vector<std::string> lines;
    bool slew;
  };
  const std::string fast = "Sim rate 4x: allowed, but it costs score points.";
  const Case cases[] = {
      {"where it left off, 30 min later", 1800, 0.0, {"Resumed after 30 min.", fast}, false},
      {"a few seconds, inside the usual time step", 5, 0.0, {"Resumed after 0 min.", fast}, false},
      {"just under a mile away", 90, 0.9, {"Resumed after 2 min.", fast}, false},
      {"two miles away a minute later",
       60,
       2.0,
       {"Resumed after 1 min.", fast, "Aircraft jumped 2.0 nm: counted as slew."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightSession session(saved_in_cruise(), nullptr);
    session.resumed();
    // Back with a sim rate and an overspeed warning: neither may count the gap.
    FlightSample back = cruise_at(flight_start_t + c.away_s, 50.0 + c.moved_nm / 60.0);
    back.sim_rate = 4;
    back.overspeed = true;
    session.update(back);
    EXPECT_EQ(lines_of(session), c.lines);
    const RuleCounters& figures = session.state().counters;
    EXPECT_EQ(figures.slew_used, c.slew);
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
