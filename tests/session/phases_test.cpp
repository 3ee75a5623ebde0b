#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;
using test_support::flight_start_t;

FlightSample ground_at(double t, double gs_kts) {
  FlightSample s;
  s.t = t;
  s.on_ground = true;
  s.gs_kts = gs_kts;
  s.engine_running = true;
  s.fuel_kg = 5000;
  return s;
}

FlightSample air_at(double t, double vs_fpm = 0.0) {
  FlightSample s;
  s.t = t;
  s.gs_kts = 200;
  s.vs_fpm = vs_fpm;
  s.alt_ft = 5000;
  return s;
}

std::vector<std::string> phase_lines(const FlightSession& session) {
  std::vector<std::string> out;
  for (const auto& line : session.log_lines()) {
    if (line.starts_with("Phase: ")) out.push_back(line.substr(7));
  }
  return out;
}

// Rolling towards the gate an hour after block off.
SessionState taxiing_in() {
  SessionState state;
  state.phase = Phase::TaxiIn;
  state.block_off = flight_start_t - 3600;
  return state;
}

TEST(FlightPhases, ANormalFlightRunsFromBoardingToArrived) {
  Flight flight;
  flight.parked(5)
      .taxi(60, 15)
      .takeoff_roll()
      .airborne(120, 1800)
      .airborne(60, 0)
      .airborne(120, -1200)
      .airborne(3, -150)
      .touchdown(-212.4, 1.236)
      .taxi(10, 60)
      .taxi(60, 15)
      .with([](FlightSample& s) { s.fuel_kg = 4200.04; })
      .parked(5);
  FlightSession session;
  feed(session, flight);

  EXPECT_EQ(session.phase(), Phase::Arrived);
  EXPECT_EQ(phase_lines(session), (std::vector<std::string>{"taxi", "takeoff", "climb", "cruise", "descent",
                                                            "landed", "taxi in", "arrived"}));
  EXPECT_TRUE(session.state().took_off);
  EXPECT_EQ(session.state().block_off, flight_start_t + 5);
  ASSERT_TRUE(session.state().block_on);
  EXPECT_EQ(*session.state().fuel_used_kg, 1800.0);
  ASSERT_TRUE(session.state().landing);
  EXPECT_EQ(*session.state().landing, (Landing{-212, 1.24, 2.0}));
  const std::vector<std::string>& log = session.log_lines();
  EXPECT_EQ(log.front(), "Pushback/taxi: block off.");
  EXPECT_EQ(log[1], "Phase: taxi");
  EXPECT_NE(std::find(log.begin(), log.end(), "Touchdown: 212 fpm, 1.24 G."), log.end());
  EXPECT_EQ(log[log.size() - 2], "Parked: block on.");
  EXPECT_EQ(log.back(), "Phase: arrived");

  // Exactly one point carries the touchdown, and it is already "landed".
  int landed_points = 0;
  for (const Position& p : session.state().pending_positions) landed_points += p.phase == "landed";
  EXPECT_EQ(landed_points, 1);
  EXPECT_EQ(session.state().pending_positions.front().phase, "boarding");
  EXPECT_EQ(session.state().pending_positions.back().phase, "arrived");
}

TEST(FlightPhases, StartingInTheAirTakesBlockOffWithoutItsText) {
  FlightSession session;
  FlightSample s = air_at(flight_start_t);
  s.fuel_kg = 3000;
  session.update(s);
  session.drain_events();
  EXPECT_EQ(session.phase(), Phase::Climb);
  EXPECT_TRUE(session.state().took_off);
  EXPECT_EQ(session.state().block_off, flight_start_t);
  EXPECT_EQ(session.state().fuel_at_block_off, 3000);
  EXPECT_EQ(session.state().airborne_since, flight_start_t);
  EXPECT_EQ(session.log_lines(), (std::vector<std::string>{"Phase: climb"}));
}

TEST(FlightPhases, GroundSpeedThresholds) {
  struct Case {
    const char* name;
    Phase from;
    double gs_kts;
    Phase to;
  };
  const Case cases[] = {
      {"boarding below 3 kt", Phase::Boarding, 2.99, Phase::Boarding},
      {"boarding at 3 kt", Phase::Boarding, 3.0, Phase::Taxi},
      {"taxi below 40 kt", Phase::Taxi, 39.99, Phase::Taxi},
      {"taxi at 40 kt", Phase::Taxi, 40.0, Phase::Takeoff},
      {"takeoff at 25 kt", Phase::Takeoff, 25.0, Phase::Takeoff},
      {"takeoff below 25 kt", Phase::Takeoff, 24.99, Phase::Taxi},
      {"landed at 30 kt", Phase::Landed, 30.0, Phase::Landed},
      {"landed below 30 kt", Phase::Landed, 29.99, Phase::TaxiIn},
      {"NaN speed in boarding", Phase::Boarding, std::nan(""), Phase::Boarding},
      {"NaN speed in taxi", Phase::Taxi, std::nan(""), Phase::Taxi},
      {"NaN speed in takeoff", Phase::Takeoff, std::nan(""), Phase::Takeoff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionState state;
    state.phase = c.from;
    FlightSession session(state, nullptr);
    session.update(ground_at(flight_start_t, c.gs_kts));
    EXPECT_EQ(session.phase(), c.to);
    EXPECT_EQ(session.events().size(), c.from == c.to ? 0u : c.from == Phase::Boarding ? 2u : 1u);
  }
}

TEST(FlightPhases, BlockOffTextComesBeforeThePhaseLine) {
  FlightSession session;
  session.update(ground_at(flight_start_t, 5));
  ASSERT_EQ(session.events().size(), 2u);
  EXPECT_EQ(session.events()[0], SessionEvent::text("Pushback/taxi: block off."));
  EXPECT_EQ(session.events()[1], SessionEvent::phase_change(Phase::Taxi));
}

TEST(FlightPhases, TouchingTheGroundSoonAfterLiftOffIsStillTheTakeoff) {
  struct Case {
    const char* name;
    double airborne_s;
    Phase after;
  };
  const Case cases[] = {{"15 s", 15, Phase::Takeoff},
                        {"19.75 s", 19.75, Phase::Takeoff},
                        {"20 s", 20, Phase::Landed},
                        {"25 s", 25, Phase::Landed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight flight;
    flight.taxi(2, 45).airborne(c.airborne_s, 1000).once([](FlightSample& s) {
      s.on_ground = true;
      s.vs_fpm = -150;
    });
    FlightSession session;
    feed(session, flight);
    EXPECT_EQ(session.phase(), c.after);
    EXPECT_EQ(session.state().landing.has_value(), c.after == Phase::Landed);
    const bool touchdown_text = std::any_of(session.log_lines().begin(), session.log_lines().end(),
                                            [](const std::string& l) { return l.starts_with("Touchdown"); });
    EXPECT_EQ(touchdown_text, c.after == Phase::Landed);
  }
}

TEST(FlightPhases, TouchdownPitchAndLoad) {
  Flight flight;
  flight.taxi(1, 45).airborne(30, -600);
  flight.with([](FlightSample& s) { s.pitch = 2.25; }).touchdown(-120, 1.125);
  flight.once([](FlightSample& s) { s.g = 1.4; });             // 0.25 s after
  flight.once([](FlightSample& s) { s.g = 1.3; });             // 0.5 s after
  flight.gap(0.75).once([](FlightSample& s) { s.g = 1.45; });  // 1.5 s after: still counts
  flight.once([](FlightSample& s) { s.g = 1.9; });             // 1.75 s after: too late
  FlightSession session;
  feed(session, flight);
  ASSERT_TRUE(session.state().landing);
  // Pitch before the wheels touched, halves to even (22.5 -> 22).
  EXPECT_EQ(session.state().landing->pitch, 2.2);
  EXPECT_EQ(session.state().landing->g, 1.45);
  EXPECT_NE(std::find(session.log_lines().begin(), session.log_lines().end(), "Touchdown: 120 fpm, 1.12 G."),
            session.log_lines().end());
}

TEST(FlightPhases, DeadBandInCruiseDropsThePendingPhase) {
  SessionState climb_pending;
  climb_pending.phase = Phase::Cruise;
  climb_pending.pending_phase = Phase::Climb;
  climb_pending.pending_since = flight_start_t;
  climb_pending.vs_smoothed = 300;
  FlightSession session(climb_pending, nullptr);
  for (int i = 0; i < 100; ++i) session.update(air_at(flight_start_t + i, 300));
  EXPECT_EQ(session.phase(), Phase::Cruise);
  EXPECT_FALSE(session.state().pending_phase);
  EXPECT_EQ(session.state().pending_since, 0);
}

TEST(FlightPhases, AnAirbornePhaseNeedsTenUnbrokenSeconds) {
  SessionState descending;
  descending.phase = Phase::Cruise;
  descending.vs_smoothed = -1000;
  descending.last_sample = air_at(flight_start_t - 1, -1000);
  FlightSession session(descending, nullptr);
  session.update(air_at(flight_start_t, -1000));
  session.update(air_at(flight_start_t + 9.75, -1000));
  EXPECT_EQ(session.phase(), Phase::Cruise);
  EXPECT_EQ(session.state().pending_phase, Phase::Descent);
  // One sample pulls the average into the dead band (-300 fpm): the wait starts over.
  session.update(air_at(flight_start_t + 10.0, 2500));
  EXPECT_DOUBLE_EQ(session.state().vs_smoothed, -300);
  EXPECT_FALSE(session.state().pending_phase);
  const double restart = flight_start_t + 10.25;
  for (double t = restart; t < restart + 10; t += 0.25) session.update(air_at(t, -1000));
  EXPECT_EQ(session.phase(), Phase::Cruise);
  session.update(air_at(restart + 10, -1000));
  EXPECT_EQ(session.phase(), Phase::Descent);
  EXPECT_FALSE(session.state().pending_phase);
}

TEST(FlightPhases, SmoothingFollowsTheFirstSampleThenAveragesEveryPhase) {
  FlightSession session;
  session.update(ground_at(flight_start_t, 0));
  EXPECT_EQ(session.state().vs_smoothed, 0);
  FlightSample s = ground_at(flight_start_t + 1, 0);
  s.vs_fpm = 100;
  session.update(s);
  EXPECT_DOUBLE_EQ(session.state().vs_smoothed, 20);
  FlightSession airborne;
  airborne.update(air_at(flight_start_t, -700));
  EXPECT_EQ(airborne.state().vs_smoothed, -700);
}

class AfterLanding : public ::testing::Test {
 protected:
  void SetUp() override {
    flight.taxi(1, 45).airborne(60, -500).touchdown(-150);
    landed_at = flight.t() - 0.25;
  }
  FlightSession run() {
    FlightSession session;
    feed(session, flight);
    return session;
  }
  Flight flight;
  double landed_at = 0;
};

TEST_F(AfterLanding, ABriefHopKeepsTheFirstLanding) {
  flight.taxi(1, 80).airborne(40, 0, 120).touchdown(-600);
  FlightSession session = run();
  EXPECT_EQ(session.phase(), Phase::Landed);
  EXPECT_EQ(session.state().landing->fpm, -150);
  EXPECT_EQ(session.state().touchdown_t, landed_at);
}

TEST_F(AfterLanding, SixtySecondsUpIsNotYetAGoAround) {
  flight.taxi(1, 80).airborne(60.25, 500, 140);  // last airborne sample is 60 s after leaving
  FlightSession session = run();
  EXPECT_EQ(session.phase(), Phase::Landed);
  flight.airborne(0.25, 500, 140);
  session = run();
  EXPECT_EQ(session.phase(), Phase::Climb);
  EXPECT_FALSE(session.state().landing);
  EXPECT_FALSE(session.state().touchdown_t);
  EXPECT_EQ(session.log_lines()[session.log_lines().size() - 2],
            "Go-around: the next touchdown will be scored.");
  // The next touchdown is scored afresh.
  flight.airborne(30, -500).touchdown(-90);
  session = run();
  EXPECT_EQ(session.state().landing->fpm, -90);
}

TEST_F(AfterLanding, TakingOffAgainFromTaxiInKeepsTheLiftOffTime) {
  flight.taxi(5, 20);
  const double left_ground = flight.t();
  flight.airborne(61, 800, 140);
  FlightSession session = run();
  EXPECT_EQ(session.phase(), Phase::Climb);
  EXPECT_FALSE(session.state().landing);
  EXPECT_EQ(session.state().airborne_since, left_ground);
  EXPECT_FALSE(session.state().parked_since);
  EXPECT_NE(std::find(session.log_lines().begin(), session.log_lines().end(),
                      "Took off again: the next touchdown will be scored."),
            session.log_lines().end());
}

TEST(FlightPhases, ParkingNeedsThreeSecondsStopped) {
  struct Case {
    const char* name;
    double gs_kts;
    bool brake;
    bool engine;
    double held_s;
    bool arrived;
  };
  const Case cases[] = {
      {"brake set, 2.9 s", 0.5, true, true, 2.9, false},
      {"brake set, 3.0 s", 0.5, true, true, 3.0, true},
      {"engines off, no brake", 0.0, false, false, 3.0, true},
      {"engines running, no brake", 0.0, false, true, 60, false},
      {"rolling at 1 kt", 1.0, true, false, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightSession session(taxiing_in(), nullptr);
    for (double dt : {0.0, c.held_s}) {
      FlightSample s = ground_at(flight_start_t + dt, c.gs_kts);
      s.parking_brake = c.brake;
      s.engine_running = c.engine;
      session.update(s);
    }
    EXPECT_EQ(session.phase() == Phase::Arrived, c.arrived);
    EXPECT_EQ(session.state().block_on.has_value(), c.arrived);
  }
}

TEST(FlightPhases, RollingAgainRestartsTheParkingWait) {
  FlightSession session(taxiing_in(), nullptr);
  FlightSample s = ground_at(flight_start_t, 0);
  s.parking_brake = true;
  session.update(s);
  s.t += 2;
  s.gs_kts = 4;
  session.update(s);
  EXPECT_FALSE(session.state().parked_since);
  s.gs_kts = 0;
  for (double dt : {2.5, 5.0}) {
    s.t = flight_start_t + dt;
    session.update(s);
  }
  EXPECT_EQ(session.phase(), Phase::TaxiIn);
  s.t = flight_start_t + 5.5;
  session.update(s);
  EXPECT_EQ(session.phase(), Phase::Arrived);
}

TEST(FlightPhases, FuelUsed) {
  struct Case {
    const char* name;
    double at_block_off;
    double at_block_on;
    std::optional<double> used;
  };
  const Case cases[] = {
      {"burnt", 5000, 3765.46, 1234.5},
      {"empty tank at block off", 0, 100, std::nullopt},
      {"empty tank at block on", 5000, 0, std::nullopt},
      {"refuelled on the way", 1000, 4000, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight flight;
    flight.with([&](FlightSample& s) { s.fuel_kg = c.at_block_off; })
        .taxi(1, 20)
        .airborne(30, 1000)
        .touchdown(-100)
        .taxi(5, 10)
        .with([&](FlightSample& s) { s.fuel_kg = c.at_block_on; })
        .parked(4);
    FlightSession session;
    feed(session, flight);
    ASSERT_EQ(session.phase(), Phase::Arrived);
    EXPECT_EQ(session.state().fuel_used_kg, c.used);
  }
}

TEST(FlightPhases, NothingChangesAfterArrival) {
  Flight flight;
  flight.taxi(1, 20).airborne(30, 1000).touchdown(-100).taxi(5, 10).parked(4);
  FlightSession session;
  feed(session, flight);
  ASSERT_EQ(session.phase(), Phase::Arrived);
  const auto lines = session.log_lines();
  const auto points = session.state().pending_positions;
  const FlightSample last = *session.state().last_sample;
  const RuleCounters counters = session.state().counters;

  Flight after(flight.t() + 100);
  after.taxi(10, 50).airborne(120, 2000).once([](FlightSample& s) {
    s.crashed = true;
    s.slew = true;
    s.sim_rate = 4;
  });
  feed(session, after);
  EXPECT_EQ(session.phase(), Phase::Arrived);
  EXPECT_EQ(session.log_lines(), lines);
  EXPECT_EQ(session.state().pending_positions, points);
  EXPECT_EQ(session.state().last_sample->t, last.t);
  EXPECT_EQ(session.state().counters, counters);
}

TEST(FlightPhases, TrackPointsEveryTenSecondsAirborneAndThirtyOnTheGround) {
  Flight flight;
  flight.parked(65);                                             // points at 0, 30, 60
  flight.with([](FlightSample& s) { s.gs_kts = 2.0; }).hold(1);  // still boarding, no point
  FlightSession session;
  feed(session, flight);
  ASSERT_EQ(session.state().pending_positions.size(), 3u);
  EXPECT_EQ(session.state().pending_positions[1].t - session.state().pending_positions[0].t, 30);

  Flight air;
  air.airborne(25, 1000);  // points at 0 (first sample), 10, 20
  FlightSession in_air;
  feed(in_air, air);
  const auto& air_points = in_air.state().pending_positions;
  ASSERT_EQ(air_points.size(), 3u);
  EXPECT_EQ(air_points[2].t - air_points[1].t, 10);
}

}  // namespace
}  // namespace pelmora
