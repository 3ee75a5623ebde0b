// A flight whose samples break off and come back where the flight didn't take it:
// on the ground without an approach, or farther than the time away lets it fly.
// No landing is invented, the pilot is told at once, and the flight can't arrive
// as flown by itself; a return the time allows goes on as if nothing happened.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;

// One arc-minute of latitude is about a nautical mile.
constexpr double nm_in_degrees = 1.0 / 60.0;

const std::string moved_40 =
    "X-Plane came back 40.0 nm away after 60 s without data: the aircraft was moved, so this flight can't "
    "be filed as flown.";

// Out of the gate and into the cruise at 250 kt, as every case starts.
Flight to_the_cruise() {
  Flight flight;
  flight.parked(2).taxi(20, 15).takeoff_roll().airborne(60, 1500).airborne(30, 0);
  return flight;
}

struct Outcome {
  std::vector<std::string> texts;  // after the break, phase lines left out
  bool landing = false;
  bool slew = false;
  std::optional<bool> no_landing;  // of the discontinuity, when there is one
  Phase phase = Phase::Boarding;
};

TEST(Discontinuity, WhatComesBackAfterABreakInTheSamples) {
  struct Case {
    std::string_view name;
    // Before the break, from the cruise on; the break itself; after it.
    std::function<void(Flight&)> before;
    bool rejoined;
    std::function<void(Flight&)> after;
    Outcome expected;
  };
  // Two miles on from where the cruise was last seen, within what a minute allows.
  const auto parked_at_a_gate = [](double gap_s, double lat = 0.0, double lon = 0.0) {
    return [=](Flight& f) {
      f.gap(gap_s).with([=](FlightSample& s) {
        s.lat = lat != 0.0 ? lat : s.lat + 2.0 * nm_in_degrees;
        if (lon != 0.0) s.lon = lon;
        s.alt_ft = 83;
        s.vs_fpm = 0;
        s.engine_running = false;
      });
      f.parked(20);
    };
  };
  const std::string at_the_gate =
      "X-Plane came back on the ground at 50.1410° N, 8.5000° E after 60 s without data: no landing was "
      "seen, so this flight can't be filed as flown.";
  const Case cases[] = {
      {"restarted at a gate a minute after a crash in the cruise",
       {},
       true,
       parked_at_a_gate(60),
       {{at_the_gate}, false, true, true, Phase::Cruise}},
      {"restarted at a gate far away: moved, and no landing",
       {},
       true,
       parked_at_a_gate(60, 51.4703, -0.4543),
       {{"Aircraft jumped 349.3 nm: counted as slew.",
         "X-Plane came back on the ground at 51.4703° N, 0.4543° W after 60 s without data: no landing was "
         "seen, so this flight can't be filed as flown."},
        false,
        true,
        true,
        Phase::Cruise}},
      {"the gate loaded over a live link: the same, from the gap alone",
       {},
       false,
       parked_at_a_gate(60),
       {{at_the_gate}, false, true, true, Phase::Cruise}},
      {"on the runway 3 s after the last sample in the air",
       [](Flight& f) { f.airborne(20, -700, 140); },
       false,
       [](Flight& f) { f.gap(3).taxi(10, 60).parked(10); },
       {{"X-Plane came back on the ground at 50.1207° N, 8.5000° E after 3 s without data: no landing was "
         "seen, so this flight can't be filed as flown."},
        false,
        true,
        true,
        Phase::Descent}},
      {"on the runway right after the air, but on a new connection",
       [](Flight& f) { f.airborne(20, -700, 140); },
       true,
       [](Flight& f) { f.taxi(10, 60).parked(10); },
       {{"X-Plane came back on the ground at 50.1207° N, 8.5000° E after 0 s without data: no landing was "
         "seen, so this flight can't be filed as flown."},
        false,
        true,
        true,
        Phase::Descent}},
      {"a landing seen coming down is the touchdown",
       [](Flight& f) { f.airborne(20, -700, 140); },
       false,
       [](Flight& f) { f.touchdown(-180).taxi(10, 15).parked(5); },
       {{"Touchdown: 180 fpm, 1.25 G.", "Parked: block on."}, true, false, std::nullopt, Phase::Arrived}},
      {"back in the air 40 nm away after a minute",
       {},
       true,
       [](Flight& f) {
         f.gap(60).with([](FlightSample& s) { s.lat += 40.0 * nm_in_degrees; });
         f.airborne(10, 0);
       },
       {{"Aircraft jumped 40.0 nm: counted as slew.", moved_40}, false, true, false, Phase::Cruise}},
      {"back in the air where a minute at 250 kt takes it",
       {},
       true,
       [](Flight& f) {
         f.gap(60).with([](FlightSample& s) { s.lat += 4.0 * nm_in_degrees; });
         f.airborne(10, 0);
       },
       {{}, false, false, std::nullopt, Phase::Cruise}},
      {"back on the ground 40 nm from where it taxied",
       [](Flight& f) { f.touchdown(-180).taxi(10, 15); },
       true,
       [](Flight& f) {
         f.gap(60).with([](FlightSample& s) { s.lat += 40.0 * nm_in_degrees; });
         f.parked(5);
       },
       // the session follows it to the stand; only the pilot files it
       {{"Aircraft jumped 40.0 nm: counted as slew.", moved_40, "Parked: block on."},
        true,
        true,
        false,
        Phase::Arrived}},
      {"off again from the gate, and a landing flown after it",
       {},
       true,
       [&](Flight& f) {
         parked_at_a_gate(60)(f);
         f.taxi(10, 15).takeoff_roll().airborne(60, 1000).airborne(30, -700, 140).touchdown(-200);
         f.taxi(10, 15).parked(5);
       },
       {{at_the_gate, "Touchdown: 200 fpm, 1.25 G.", "Parked: block on."}, true, true, true, Phase::Arrived}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flight flight = to_the_cruise();
    if (c.before) c.before(flight);
    FlightSession session;
    session.set_sim_key("xplane");
    feed(session, flight);
    session.take_log_lines();
    if (c.rejoined) session.rejoined();
    Flight after = flight;
    const std::size_t from = after.samples().size();
    c.after(after);
    feed(session, std::vector<FlightSample>(after.samples().begin() + static_cast<std::ptrdiff_t>(from),
                                            after.samples().end()));

    std::vector<std::string> texts;
    for (std::string& line : session.take_log_lines())
      if (!line.starts_with("Phase: ")) texts.push_back(std::move(line));
    const SessionState& state = session.state();
    EXPECT_EQ(texts, c.expected.texts);
    EXPECT_EQ(state.landing.has_value(), c.expected.landing);
    EXPECT_EQ(state.counters.slew_used, c.expected.slew);
    ASSERT_EQ(state.discontinuity.has_value(), c.expected.no_landing.has_value());
    if (state.discontinuity) {
      EXPECT_EQ(state.discontinuity->no_landing, *c.expected.no_landing);
    }
    EXPECT_EQ(state.phase, c.expected.phase);
  }
}

// What came back is in the track where it happened, and no point claims a phase
// the session didn't see.
TEST(Discontinuity, TheReturnIsAPointOfTheTrack) {
  Flight flight = to_the_cruise();
  FlightSession session;
  feed(session, flight);
  session.rejoined();
  const double back_t = flight.gap(60).t();
  flight.with([](FlightSample& s) {
    s.lat = 51.4703;
    s.lon = -0.4543;
  });
  flight.parked(0.25);
  feed(session, {flight.samples().back()});
  const auto& points = session.state().pending_positions;
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.back().t, static_cast<std::int64_t>(back_t));
  EXPECT_TRUE(points.back().on_ground);
  EXPECT_EQ(points.back().phase, "cruise");
}

}  // namespace
}  // namespace pelmora
