// The record of each touchdown: which samples around it are kept, how bounces are
// told from new landings, and which touchdown was scored from what reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;

constexpr double step_s = 0.25;

// Up and level on final, ready for whatever the case does on the runway.
Flight on_final() {
  Flight flight;
  flight.parked(1).taxi(20, 15).takeoff_roll().airborne(90, 1200).airborne(60, -700);
  // A pitch on a half, which rounds to even when scored.
  flight.with([](FlightSample& s) { s.pitch = 5.25; });
  return flight;
}

struct Case {
  std::string_view name;
  std::function<void(Flight&)> land;
  std::size_t touchdowns;
  std::vector<bool> bounce;
  std::optional<std::size_t> scored;
  ScoredBy scored_by;
  std::int32_t bounces;
  std::int32_t landing_fpm;
};

TEST(TouchdownEvidence, EachLandingKeepsItsTouchdownsAndTheScoredOne) {
  const Case cases[] = {
      {"a firm landing",
       [](Flight& f) { f.touchdown(-640, 1.7); },
       1,
       {false},
       0,
       ScoredBy::AtContact,
       0,
       -640},
      {"a soft landing read after the wheels stopped the aircraft",
       [](Flight& f) { f.touchdown(-110, 1.05, -20); },
       1,
       {false},
       0,
       ScoredBy::AtContact,
       0,
       -110},
      {"bounced twice",
       [](Flight& f) {
         f.touchdown(-420, 1.5).airborne(2, 250, 125).touchdown(-260).airborne(1.5, 100, 120).touchdown(-90);
       },
       3,
       {false, true, true},
       0,
       ScoredBy::AtContact,
       2,
       -420},
      {"a touch-and-go scores the landing after it",
       [](Flight& f) {
         f.touchdown(-300).taxi(6, 110).airborne(70, 900, 120).airborne(40, -600, 120).touchdown(-150);
       },
       2,
       {false, false},
       1,
       ScoredBy::AtContact,
       0,
       -150},
      {"the simulator's rate against a vertical speed that lags behind it",
       [](Flight& f) {
         f.airborne(1.75, -95, 130).once([](FlightSample& s) {
           s.on_ground = true;
           s.touchdown_fpm = -355.0;
           s.g = 1.3;
         });
       },
       1,
       {false},
       0,
       ScoredBy::SimMeasured,
       0,
       -355},
      {"a bounce after a go-around counts for the second landing",
       [](Flight& f) {
         f.touchdown(-500)
             .airborne(65, 800, 120)
             .airborne(30, -500, 120)
             .touchdown(-200)
             .airborne(3, 200, 120)
             .touchdown(-100);
       },
       3,
       {false, false, true},
       1,
       ScoredBy::AtContact,
       1,
       -200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight flight = on_final();
    c.land(flight);
    flight.taxi(20, 40);
    FlightSession session;
    feed(session, flight);

    const TouchdownEvidence& e = session.state().evidence;
    ASSERT_EQ(e.touchdowns.size(), c.touchdowns);
    for (std::size_t i = 0; i < c.touchdowns; ++i) {
      EXPECT_EQ(e.touchdowns[i].bounce, c.bounce[i]) << "touchdown " << i;
      // Every touchdown but the last left the ground again; the taxi after the last didn't.
      EXPECT_EQ(e.touchdowns[i].liftoff_t.has_value(), i + 1 < c.touchdowns) << "touchdown " << i;
    }
    EXPECT_EQ(e.scored, c.scored);
    EXPECT_EQ(e.scored_by, c.scored_by);
    EXPECT_EQ(e.bounces, c.bounces);
    ASSERT_TRUE(session.state().landing);
    EXPECT_EQ(session.state().landing->fpm, c.landing_fpm);
    ASSERT_TRUE(e.scored);
    EXPECT_EQ(e.touchdowns[*e.scored].t, *session.state().touchdown_t);
    // Read again from the evidence alone, the pitch is the one scored.
    EXPECT_EQ(scored_pitch(e), session.state().landing->pitch);

    // Ten seconds before the first touchdown to five after the last, every sample
    // once and in order, with nothing from before the window.
    ASSERT_FALSE(e.samples.empty());
    EXPECT_GE(e.samples.front().t, e.touchdowns.front().t - evidence_before_s);
    EXPECT_LT(e.samples.front().t, e.touchdowns.front().t - evidence_before_s + step_s);
    EXPECT_LE(e.samples.back().t, e.touchdowns.back().t + evidence_after_s);
    EXPECT_GT(e.samples.back().t, e.touchdowns.back().t + evidence_after_s - step_s);
    for (std::size_t i = 1; i < e.samples.size(); ++i) ASSERT_LT(e.samples[i - 1].t, e.samples[i].t);
    for (const Touchdown& d : e.touchdowns) {
      const auto contact = std::find_if(e.samples.begin(), e.samples.end(),
                                        [&](const EvidenceSample& s) { return s.t == d.t; });
      ASSERT_NE(contact, e.samples.end());
      EXPECT_TRUE(contact->on_ground);
    }
  }
}

TEST(TouchdownEvidence, SamplesKeepWhatTheLinkSaid) {
  Flight flight = on_final();
  flight
      .with([](FlightSample& s) {
        s.pitch = 3.5;
        s.alt_ft = 412.0;
        s.touchdown_fpm = -222.0;
      })
      .touchdown(-200, 1.42)
      .taxi(10, 60);
  FlightSession session;
  feed(session, flight);
  const TouchdownEvidence& e = session.state().evidence;
  ASSERT_EQ(e.touchdowns.size(), 1u);
  const Touchdown& d = e.touchdowns[0];
  EXPECT_EQ(d.sim_fpm, -222.0);
  EXPECT_DOUBLE_EQ(d.g, 1.42);
  const auto contact =
      std::find_if(e.samples.begin(), e.samples.end(), [&](const EvidenceSample& s) { return s.t == d.t; });
  ASSERT_NE(contact, e.samples.end());
  const FlightSample* fed = nullptr;
  for (const FlightSample& s : flight.samples())
    if (s.t == d.t) fed = &s;
  ASSERT_NE(fed, nullptr);
  EXPECT_EQ(*contact, evidence_sample(*fed));
}

TEST(TouchdownEvidence, TheSameSamplesGiveTheSameEvidence) {
  Flight flight = on_final();
  flight.touchdown(-380, 1.4).airborne(2, 200, 125).touchdown(-120).taxi(20, 40);
  FlightSession first;
  FlightSession second;
  feed(first, flight);
  feed(second, flight);
  EXPECT_EQ(first.state().evidence.touchdowns.size(), 2u);
  EXPECT_TRUE(first.state().evidence == second.state().evidence);
}

TEST(TouchdownEvidence, CruiseKeepsOnlyTheLastSeconds) {
  Flight flight = on_final();
  flight.airborne(600, 0);
  FlightSession session;
  feed(session, flight);
  EXPECT_TRUE(session.state().evidence.samples.empty());
  EXPECT_TRUE(session.state().evidence.touchdowns.empty());
  EXPECT_LE(session.state().evidence_lead_in.size(),
            static_cast<std::size_t>(evidence_before_s / step_s) + 1);
}

TEST(TouchdownEvidence, ContactDuringTheTakeoffIsNoTouchdown) {
  Flight flight;
  flight.parked(1).taxi(20, 15).takeoff_roll().airborne(3, 300, 140).taxi(2, 140).airborne(60, 1200);
  FlightSession session;
  feed(session, flight);
  EXPECT_TRUE(session.state().evidence.touchdowns.empty());
  EXPECT_TRUE(session.state().evidence.samples.empty());
}

TEST(TouchdownEvidence, TheSessionSaysWhenATouchdownAndItsWindowAreDone) {
  Flight flight = on_final();
  const std::size_t before = flight.samples().size();
  flight.touchdown(-250).taxi(10, 60);
  FlightSession session;
  std::vector<double> changed_at;
  for (const FlightSample& s : flight.samples()) {
    session.update(s);
    if (session.evidence_changed()) changed_at.push_back(s.t);
  }
  ASSERT_GT(flight.samples().size(), before);
  const double touchdown_t = session.state().evidence.touchdowns.at(0).t;
  ASSERT_EQ(changed_at.size(), 2u);
  EXPECT_EQ(changed_at[0], touchdown_t);
  EXPECT_GT(changed_at[1], touchdown_t + evidence_after_s);
  EXPECT_LE(changed_at[1], touchdown_t + evidence_after_s + step_s);
}

}  // namespace
}  // namespace pelmora
