#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/json.hpp"
#include "session/flight_session.hpp"
#include "session/rule_limits.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Every number of a sample at once, each way it can go wrong.
void poison(FlightSample& s, double value) {
  for (double* field : {&s.lat, &s.lon, &s.alt_ft, &s.gs_kts, &s.ias_kts, &s.vs_fpm, &s.hdg, &s.pitch, &s.g,
                        &s.fuel_kg, &s.sim_rate}) {
    *field = value;
  }
  s.touchdown_fpm = value;
}

TEST(OddSamples, NeverBreakAFlight) {
  for (double bad : {nan, inf, -inf, 1e300, -1e300, std::numeric_limits<double>::max()}) {
    SCOPED_TRACE(bad);
    Flight flight;
    flight.parked(2).once([&](FlightSample& s) { poison(s, bad); });
    flight.taxi(20, 15).once([&](FlightSample& s) { poison(s, bad); });
    flight.takeoff_roll().airborne(60, 1500).once([&](FlightSample& s) { poison(s, bad); });
    flight.airborne(60, 1500).airborne(30, -800).once([&](FlightSample& s) {
      poison(s, bad);
      s.on_ground = true;
    });
    flight.airborne(30, -800).touchdown(-140).taxi(10, 60).taxi(10, 10).parked(4);
    FlightSession session;
    feed(session, flight);
    EXPECT_EQ(session.phase(), Phase::Arrived);
    const std::string text = to_compact_json(session.build_report());
    EXPECT_TRUE(parse_json(text).has_value()) << text;
  }
}

// A rate no simulator runs at is taken as the highest believed: the report shows a
// rate above 1x for the site to judge, the texts a number, and the time skipped
// what that rate skips, not 2,147,483,647 s.
TEST(OddSamples, AnEndlessSimRateIsReportedAsTheHighestBelieved) {
  for (double rate : {inf, 1e300, std::numeric_limits<double>::max(), 5000.0}) {
    SCOPED_TRACE(rate);
    Flight flight;
    flight.taxi(5, 15).once([&](FlightSample& s) { s.sim_rate = rate; }).taxi(5, 15);
    FlightSession session;
    feed(session, flight);
    const Json flags = session.build_report()["flags"];
    ASSERT_TRUE(flags["max_sim_rate"].is_number()) << flags;
    EXPECT_EQ(flags["max_sim_rate"].get<double>(), highest_sim_rate);
    // One sample's step, 0.25 s, at 1,000x skips 249.75 s.
    EXPECT_EQ(flags["time_skipped_seconds"], 249);
    EXPECT_NE(std::find(session.log_lines().begin(), session.log_lines().end(),
                        "Sim rate 1000x: allowed, but it costs score points."),
              session.log_lines().end())
        << testing::PrintToString(session.log_lines());
  }
}

TEST(OddSamples, AnUnreadableVerticalSpeedDoesNotStickToTheAverage) {
  Flight flight;
  flight.taxi(1, 45).airborne(30, 1500);
  flight.once([](FlightSample& s) { s.vs_fpm = nan; });
  flight.once([](FlightSample& s) { s.vs_fpm = inf; });
  flight.airborne(30, 0);
  FlightSession session;
  feed(session, flight);
  EXPECT_EQ(session.phase(), Phase::Cruise);
  EXPECT_TRUE(std::isfinite(session.state().vs_smoothed));
}

TEST(OddSamples, AnUnreadableTimeKeepsTheTimersRunning) {
  Flight flight;
  flight.taxi(1, 20).airborne(30, 1000).touchdown(-100).taxi(5, 10).parked(1);
  flight.once([](FlightSample& s) { s.t = nan; });
  flight.parked(3);
  FlightSession session;
  feed(session, flight);
  EXPECT_EQ(session.phase(), Phase::Arrived);
  for (const Position& p : session.state().pending_positions) EXPECT_GT(p.t, 0);
}

TEST(OddSamples, PositionsAreNoEvidenceOfAJumpWhenUnreadable) {
  Flight flight;
  flight.taxi(1, 20).airborne(10, 1000).once([](FlightSample& s) { s.lat = nan; }).airborne(10, 1000);
  FlightSession session;
  feed(session, flight);
  EXPECT_FALSE(session.state().counters.slew_used);
}

TEST(OddSamples, AClockThatStepsBackKeepsTrackAndWindowSound) {
  Flight flight;
  flight.taxi(1, 20).airborne(30, 1000);
  // A single time stamp far in the future, then the clock is back where it was.
  flight.once([](FlightSample& s) { s.t = 1e15; });
  flight.airborne(60, 1000);
  FlightSession session;
  feed(session, flight);
  EXPECT_LE(session.state().recent_samples.size(), 8u);
  // Points keep coming every 10 s after the glitch.
  const auto& points = session.state().pending_positions;
  ASSERT_GE(points.size(), 6u);
  EXPECT_LT(points.back().t, 1e15);
  EXPECT_GE(points.back().t, static_cast<std::int64_t>(flight.t()) - 11);

  // Time running backwards gives no time to the rule figures.
  SessionState blocked_off;
  blocked_off.block_off = 0;
  FlightSession rules(blocked_off, nullptr);
  FlightSample s;
  s.t = 1000;
  s.overspeed = true;
  rules.update(s);
  s.t = 990;
  rules.update(s);
  EXPECT_EQ(rules.state().counters.overspeed_acc, 0);
}

TEST(OddSamples, ParkingAfterAClockStepBackStillEndsTheFlight) {
  SessionState taxiing_in;
  taxiing_in.phase = Phase::TaxiIn;
  taxiing_in.block_off = 500;
  FlightSession session(taxiing_in, nullptr);
  FlightSample s;
  s.on_ground = true;
  s.parking_brake = true;
  for (double t : {2000.0, 1000.0, 1001.0, 1002.0, 1003.0}) {
    s.t = t;
    session.update(s);
  }
  EXPECT_EQ(session.phase(), Phase::Arrived);
  EXPECT_EQ(session.state().block_on, 1003.0);
}

TEST(OddSamples, AHugeTouchdownRateClampsAndPrintsSafely) {
  Flight flight;
  flight.taxi(1, 45).airborne(30, -500).touchdown(-1e12);
  FlightSession session;
  feed(session, flight);
  ASSERT_TRUE(session.state().landing);
  EXPECT_EQ(session.state().landing->fpm, std::numeric_limits<std::int32_t>::min());
  EXPECT_NE(
      std::find(session.log_lines().begin(), session.log_lines().end(), "Touchdown: 2147483648 fpm, 1.25 G."),
      session.log_lines().end());
}

}  // namespace
}  // namespace pelmora
