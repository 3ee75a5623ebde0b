#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::flight_start_t;

SessionState cruising() {
  SessionState state;
  state.phase = Phase::Cruise;
  state.took_off = true;
  state.block_off = flight_start_t - 600;
  state.airborne_since = flight_start_t - 500;
  return state;
}

// A session that has just taken block off, fed airborne samples one at a time.
class Rules : public ::testing::Test {
 protected:
  void SetUp() override { start(cruising()); }
  void start(const SessionState& state) {
    session = FlightSession(state, nullptr);
    sample.t = flight_start_t;
    sample.lat = 50;
    sample.lon = 8;
    sample.alt_ft = 20000;
    sample.gs_kts = 300;
    sample.ias_kts = 250;
  }
  // One sample `dt` after the previous one, having flown at its ground speed.
  void fly(double dt, const std::function<void(FlightSample&)>& change = {}) {
    sample.t += dt;
    sample.lat += sample.gs_kts * dt / 3600.0 / 60.0;
    FlightSample s = sample;
    if (change) change(s);
    session.update(s);
  }
  std::vector<std::string> texts() {
    session.drain_events();
    std::vector<std::string> out;
    for (auto& line : session.log_lines()) {
      if (!line.starts_with("Phase: ")) out.push_back(line);
    }
    return out;
  }

  FlightSession session;
  FlightSample sample;
};

TEST_F(Rules, SimRateIsRoundedAndAnnouncedOnce) {
  struct Case {
    const char* name;
    std::vector<double> rates;
    double max_rate;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"1.004 is real time", {1.004}, 1.0, {}},
      {"1.125 rounds to even", {1.125}, 1.12, {"Sim rate 1.12x: allowed, but it costs score points."}},
      {"2 then 3", {2.0, 3.0, 2.0}, 3.0, {"Sim rate 2x: allowed, but it costs score points."}},
      {"NaN leaves it", {std::nan(""), 1.5}, 1.5, {"Sim rate 1.5x: allowed, but it costs score points."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session = FlightSession{};
    SetUp();
    for (double rate : c.rates) fly(1, [&](FlightSample& s) { s.sim_rate = rate; });
    EXPECT_EQ(session.state().counters.max_sim_rate, c.max_rate);
    EXPECT_EQ(texts(), c.texts);
  }
}

TEST_F(Rules, TimeAtHigherRateCountsFromTheSampleAfterBlockOff) {
  FlightSession fresh;
  session = std::move(fresh);
  FlightSample s;
  s.t = flight_start_t;
  s.on_ground = true;
  s.gs_kts = 5;
  s.sim_rate = 4;
  for (int i = 0; i <= 10; ++i) {
    session.update(s);
    s.t += 1;
  }
  EXPECT_EQ(session.state().counters.sim_rate_seconds, 10);
  EXPECT_EQ(session.state().counters.time_skipped_seconds, 30);
  EXPECT_EQ(session.state().counters.sim_rate_acc, 10.0);
}

TEST_F(Rules, WholeSecondsAreTruncated) {
  fly(1);
  for (int i = 0; i < 7; ++i) fly(0.25, [](FlightSample& s) { s.overspeed = true; });
  EXPECT_EQ(session.state().counters.overspeed_acc, 1.75);
  EXPECT_EQ(session.state().counters.overspeed_seconds, 1);
}

// No time counts across a gap of ten seconds or more; the jump rule still holds
// the aircraft to what the gap lets it fly (discontinuity_test.cpp).
TEST_F(Rules, GapsOfTenSecondsOrMoreCountNoTime) {
  fly(1);
  sample.sim_rate = 2;
  sample.overspeed = true;
  sample.ias_kts = 300;
  sample.alt_ft = 5000;
  fly(12, [](FlightSample& s) { s.lat += 1.0; });  // 60 nm away after the gap
  fly(10);
  EXPECT_EQ(session.state().counters.sim_rate_acc, 0);
  EXPECT_EQ(session.state().counters.overspeed_acc, 0);
  EXPECT_EQ(session.state().counters.speed_below_10k_acc, 0);
  EXPECT_TRUE(session.state().counters.slew_used) << "60 nm in 12 s at 300 kt";
  fly(9.75);
  EXPECT_EQ(session.state().counters.overspeed_acc, 9.75);
  EXPECT_EQ(session.state().counters.speed_below_10k_seconds, 9);
}

TEST_F(Rules, AJumpCountsAsSlewOnce) {
  sample.gs_kts = 400;
  fly(1);
  fly(1, [](FlightSample& s) { s.lat += 10.0 / 60.0; });  // 10.1 nm in a second at 400 kt
  fly(1);
  fly(1, [](FlightSample& s) { s.lat -= 1.0; });
  EXPECT_TRUE(session.state().counters.slew_used);
  EXPECT_EQ(texts(), std::vector<std::string>{"Aircraft jumped 10.1 nm: counted as slew."});
}

TEST_F(Rules, TheJumpAllowanceGrowsWithRateAndSpeed) {
  // One minute of latitude is 1.00067 nm on this earth.
  struct Case {
    const char* name;
    double gs_kts, other_gs_kts, sim_rate, moved_arcmin;
    bool jump;
  };
  const Case cases[] = {
      {"within a mile at a standstill", 0, 0, 1, 0.9, false},
      {"beyond a mile at a standstill", 0, 0, 1, 1.1, true},
      {"400 kt allows 1.33 nm", 400, 400, 1, 1.3, false},
      {"400 kt, 1.4 nm", 400, 400, 1, 1.4, true},
      {"the faster sample counts", 0, 400, 1, 1.3, false},
      {"400 kt at 4x allows 2.33 nm", 400, 400, 4, 2.3, false},
      {"a NaN speed falls back to the other sample", std::nan(""), 400, 1, 1.3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session = FlightSession{};
    SetUp();
    sample.gs_kts = c.other_gs_kts;
    sample.sim_rate = c.sim_rate;
    session.update(sample);
    sample.t += 1;
    sample.lat += c.moved_arcmin / 60.0;
    sample.gs_kts = c.gs_kts;
    session.update(sample);
    EXPECT_EQ(session.state().counters.slew_used, c.jump);
  }
}

TEST_F(Rules, SpeedBelowTenThousandFeet) {
  struct Case {
    const char* name;
    double ias_kts, alt_ft;
    bool on_ground;
    double counted_s;
  };
  const Case cases[] = {
      {"fast and low", 256, 9999, false, 1},
      {"exactly 255 kt", 255, 5000, false, 0},
      {"exactly 10,000 ft", 300, 10000, false, 0},
      {"on the runway", 300, 500, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session = FlightSession{};
    SetUp();
    fly(1);
    fly(1, [&](FlightSample& s) {
      s.ias_kts = c.ias_kts;
      s.alt_ft = c.alt_ft;
      s.on_ground = c.on_ground;
    });
    EXPECT_EQ(session.state().counters.speed_below_10k_acc, c.counted_s);
  }
}

TEST_F(Rules, StallWarningsCountRisingEdgesInTheAir) {
  fly(1);
  for (int i = 0; i < 30; ++i) fly(0.25, [](FlightSample& s) { s.stall = true; });
  EXPECT_EQ(session.state().counters.stall_count, 1);
  fly(0.25);
  fly(0.25, [](FlightSample& s) { s.stall = true; });
  EXPECT_EQ(session.state().counters.stall_count, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Stall warning.", "Stall warning."}));

  SessionState taxiing;
  taxiing.block_off = flight_start_t;
  taxiing.phase = Phase::Taxi;
  FlightSession ground(taxiing, nullptr);
  FlightSample s;
  s.t = flight_start_t;
  s.on_ground = true;
  ground.update(s);
  for (int i = 0; i < 5; ++i) {
    s.t += 1;
    s.stall = true;
    ground.update(s);
  }
  EXPECT_EQ(ground.state().counters.stall_count, 0);
}

TEST_F(Rules, SlewAndCrashAreReportedOnceAndRuleTextsComeFirst) {
  session = FlightSession{};
  FlightSample s;
  s.t = flight_start_t;
  s.on_ground = true;
  s.gs_kts = 5;
  session.update(s);  // block off: this sample does not count
  s.gs_kts = 45;
  s.t += 1;
  s.sim_rate = 2;
  s.slew = true;
  s.crashed = true;
  session.update(s);
  s.t += 1;
  session.update(s);
  session.drain_events();
  EXPECT_EQ(session.log_lines(), (std::vector<std::string>{
                                     "Pushback/taxi: block off.",
                                     "Phase: taxi",
                                     "Sim rate 2x: allowed, but it costs score points.",
                                     "Slew mode detected: this flight won't be approved.",
                                     "Crash detected.",
                                     "Phase: takeoff",
                                 }));
  EXPECT_TRUE(session.state().counters.slew_used);
  EXPECT_TRUE(session.state().counters.crashed);
}

TEST_F(Rules, NothingCountsBeforeBlockOffOrAfterBlockOn) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "before block off" : "after block on");
    SessionState state = cruising();
    if (before) {
      state.block_off.reset();
    } else {
      state.block_on = flight_start_t;
    }
    start(state);
    for (int i = 0; i < 5; ++i) {
      fly(1, [](FlightSample& s) {
        s.sim_rate = 4;
        s.overspeed = s.stall = s.slew = s.crashed = true;
      });
    }
    EXPECT_EQ(session.state().counters, RuleCounters{});
  }
}

}  // namespace
}  // namespace pelmora
