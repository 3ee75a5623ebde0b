/*
 * Scores a simulated EGLL to LFPG flight through score_flight and checks approval, points, reasons
 * and pay, then checks how merge_track joins two lists of track points. The scoring tests start
 * from one flight that earns the full 100 points, change a few of its fields and score it again,
 * so a different result comes from that change. Airports are looked up when the score is taken, so
 * a code changed in the start data takes effect.
 */
#include "scoring.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/numbers.hpp"
#include "track_builder.hpp"

namespace pelmora::airline_site {
namespace {

using testing::air_point;
using testing::ground_point;
using testing::straight_flight;

// Baseline flight with ten legs, a landing at 250 fpm and 1.2 G, and an end position copied from
// the last track point. Changing the track later doesn't move final_position, so a test that wants
// another end must set it as well.
struct Flight {
  SiteData data = make_demo_data("2026-12-14");
  FlightStart start;
  FinishReport report;
  std::vector<TrackPoint> track;

  Flight() {
    start.dep = "EGLL";
    start.arr = "LFPG";
    start.aircraft = "A320";
    start.pax = 150;
    start.assignment_id = 101;
    report.landing = LandingFigures{.fpm = -250, .g = 1.2, .pitch = 3.5};
    track = straight_flight(airport("EGLL"), airport("LFPG"), 10);
    report.final_position = LatLon{track.back().lat, track.back().lon};
  }
  // Dereferences the lookup unchecked, so the code must exist in the demo data. score() passes the
  // lookup's result on as it is, which is how an unknown airport reaches score_flight.
  const Airport& airport(const char* icao) const { return *data.find_airport(icao); }
  FlightScore score() const {
    return score_flight({.start = start,
                         .report = report,
                         .track = track,
                         .dep = data.find_airport(start.dep),
                         .arr = data.find_airport(start.arr),
                         .assignment = start.assignment_id.has_value()});
  }
};

TEST(Scoring, CleanAssignmentFlightEarnsFullScoreAndBonus) {
  const Flight flight;
  const FlightScore s = flight.score();
  EXPECT_TRUE(s.approved);
  EXPECT_TRUE(s.reasons.empty());
  EXPECT_EQ(s.score, 100);
  EXPECT_DOUBLE_EQ(s.distance_nm, round_decimals(track_distance_nm(flight.track), 1));
  EXPECT_NEAR(s.distance_nm, 187.3, 1.0);
  // At 187.3 nm, 187.3 * 150 * 0.12 = 3371.4 rounds to 3371. A quarter of that, 842.75, rounds to
  // 843, for a revenue of 4214. The bonus is worked out from the rounded earnings, so the order of
  // rounding matters.
  const double earned = round_half_away(s.distance_nm * 150 * 0.12);
  EXPECT_DOUBLE_EQ(s.bonus_cr, round_half_away(earned * 0.25));
  EXPECT_DOUBLE_EQ(s.revenue_cr, earned + s.bonus_cr);
}

TEST(Scoring, HardRulesRefuseApprovalAndPenaltiesCostPoints) {
  struct Case {
    const char* name;
    std::function<void(Flight&)> change;
    bool approved;
    int score;
    std::vector<std::string> reasons;
  };
  // The takeoff rows count 60 nm to a degree of latitude. 750 fpm is 150 beyond 600, two started
  // hundreds, so 20 points; 700 fpm is one, so 10. Penalties add up: 100 - 3 - 20 - 10 = 67. A
  // refused flight scores 0 but still lists its penalties after the hard rule.
  const Case cases[] = {
      {"slew", [](Flight& f) { f.report.flags.slew_used = true; }, false, 0, {"Slew mode was used."}},
      {"crash", [](Flight& f) { f.report.flags.crashed = true; }, false, 0, {"The aircraft crashed."}},
      {"never airborne",
       [](Flight& f) {
         for (auto& p : f.track) p.on_ground = true;
       },
       false,
       0,
       {"The aircraft never took off."}},
      {"took off 10 nm away (0.1667 degrees of latitude)",
       [](Flight& f) { f.track.front().lat = *f.track.front().lat - 10.0 / 60.0; },
       false,
       0,
       {"Took off 10 nm from EGLL."}},
      {"took off 4.9 nm away is fine",
       [](Flight& f) { f.track.front().lat = *f.track.front().lat - 4.9 / 60.0; },
       true,
       100,
       {}},
      {"no landing", [](Flight& f) { f.report.landing.reset(); }, false, 0, {"No landing was recorded."}},
      {"ended at Gatwick instead of Paris",
       [](Flight& f) {
         f.report.final_position = LatLon{51.1537, -0.1821};
       },
       false,
       0,
       {"Ended 166 nm from LFPG."}},
      {"hard landing, two started hundreds beyond 600 fpm",
       [](Flight& f) { f.report.landing->fpm = -750; },
       true,
       80,
       {"Hard landing at 750 fpm: -20 points."}},
      {"600 fpm is not hard", [](Flight& f) { f.report.landing->fpm = -600; }, true, 100, {}},
      {"high load",
       [](Flight& f) { f.report.landing->g = 1.85; },
       true,
       85,
       {"Landing at 1.85 G: -15 points."}},
      {"sim rate for 150 s",
       [](Flight& f) {
         f.report.flags.max_sim_rate = 2.0;
         f.report.flags.sim_rate_seconds = 150;
       },
       true,
       97,
       {"Sim rate up to 2x for 150 s: -3 points."}},
      {"overspeed, fast below 10k and stalls",
       [](Flight& f) {
         f.report.flags.overspeed_seconds = 25;
         f.report.flags.speed_below_10k_seconds = 500;
         f.report.flags.stall_count = 2;
       },
       true,
       67,
       {"Overspeed for 25 s: -3 points.", "Faster than 255 kt below 10,000 ft for 500 s: -20 points.",
        "2 stall warnings: -10 points."}},
      {"slew with a hard landing lists both",
       [](Flight& f) {
         f.report.flags.slew_used = true;
         f.report.landing->fpm = -700;
       },
       false,
       0,
       {"Slew mode was used.", "Hard landing at 700 fpm: -10 points."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh flight for each row keeps one row's change out of the next. The reasons are compared
    // as a whole list, so their order and wording count.
    Flight flight;
    c.change(flight);
    const FlightScore s = flight.score();
    EXPECT_EQ(s.approved, c.approved);
    EXPECT_EQ(s.score, c.score);
    EXPECT_EQ(s.reasons, c.reasons);
    if (!c.approved) {
      EXPECT_EQ(s.revenue_cr, 0.0);
      EXPECT_EQ(s.bonus_cr, 0.0);
    }
  }
}

TEST(Scoring, RevenueFollowsLoadAndScoreAndFreeFlightsHaveNoBonus) {
  Flight cargo;
  cargo.start.assignment_id.reset();
  cargo.start.cargo = true;
  cargo.start.pax = 150;  // ignored on a cargo flight
  cargo.start.cargo_kg = 5000;
  cargo.report.landing->fpm = -650;  // 90 points
  const FlightScore s = cargo.score();
  EXPECT_EQ(s.score, 90);
  EXPECT_EQ(s.bonus_cr, 0.0);
  // The 90 points scale the pay by 0.9: 187.3 * 5000 * 0.0015 * 0.9 = 1264.275, rounded once at
  // the end to 1264.
  EXPECT_DOUBLE_EQ(s.revenue_cr, round_half_away(s.distance_nm * 5000 * 0.0015 * 0.9));
}

TEST(Scoring, DistanceFallsBackToTheRouteAndUnknownAirportsAreNotChecked) {
  Flight flight;
  flight.track = {ground_point(0, 51.47, -0.4543), air_point(60, 51.0, 0.5)};
  EXPECT_NEAR(flight.score().distance_nm, 45.6, 0.1);  // the track when it has two points
  flight.track = {air_point(60, 51.0, 0.5)};
  EXPECT_DOUBLE_EQ(flight.score().distance_nm, 187.3);  // the route otherwise

  // With neither airport known there is no route to measure, and the single track point gives no
  // distance either, so the result is 0. The far-off end position doesn't refuse the flight, as
  // there is no arrival to compare it with.
  flight.start.dep = "ZZZZ";
  flight.start.arr = "YYYY";
  flight.report.final_position = LatLon{10.0, 10.0};
  const FlightScore s = flight.score();
  EXPECT_TRUE(s.approved);
  EXPECT_EQ(s.distance_nm, 0.0);
}

TEST(Scoring, MergedTrackIsInTimeOrderWithResentPointsOnce) {
  const auto a = air_point(10, 50.0, 1.0);
  const auto b = air_point(20, 50.1, 1.0);
  const auto c = air_point(30, 50.2, 1.0);
  // Five points go in and three come out: a and b are sent twice, and a arrives last although it
  // is the earliest.
  const auto merged = merge_track({a, b}, {b, c, a});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].t, 10);
  EXPECT_EQ(merged[1].t, 20);
  EXPECT_EQ(merged[2].t, 30);
}

}  // namespace
}  // namespace pelmora::airline_site
