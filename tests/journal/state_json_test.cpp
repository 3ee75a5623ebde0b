// The stored form of a flight: every state of a session comes back equal, and text
// that isn't one gives a reason instead of a crash.
#include "journal/state_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "journal_flight.hpp"
#include "support/fake_site_api.hpp"

namespace pelmora {
namespace {

using test_support::Flight;

SessionState without_pending(SessionState state) {
  state.pending_positions.clear();
  return state;
}

// A session fed up to a point of the flight, the way the tracker feeds it.
SessionState state_after(const std::function<void(Flight&)>& fly, bool file = false) {
  auto site = std::make_shared<test_support::FakeSiteApi>();
  FlightSession session(test_support::journal_plan(), site);
  session.set_sim_key("msfs");
  session.opened(test_support::journal_flight_id);
  Flight flight;
  fly(flight);
  test_support::feed(session, flight);
  if (file) {
    site->script_finish(FinishResult{.flight_id = 4711,
                                     .approved = false,
                                     .reasons = {"Slew used.", "Time \"skipped\"."},
                                     .score = 61,
                                     .revenue_cr = 1234.5,
                                     .distance_nm = 162.25,
                                     .bonus_cr = 0.0,
                                     .report_url = "/flights/4711"});
    session.finish();
  }
  return session.state();
}

TEST(StateJson, EveryStageOfAFlightComesBackEqual) {
  struct Case {
    std::string_view name;
    std::function<void(Flight&)> fly;
    bool file = false;
    bool came_back = false;  // where the flight didn't take it
  };
  const Case cases[] = {
      {"before any sample", [](Flight&) {}},
      {"taxiing", [](Flight& f) { f.parked(2).taxi(20, 15); }},
      {"mid-cruise with rule figures",
       [](Flight& f) {
         f.parked(2).taxi(20, 15).takeoff_roll().airborne(60, 1500).with([](FlightSample& s) {
           s.sim_rate = 4.0;
           s.stall = true;
         });
         f.airborne(20, 0).with([](FlightSample& s) {
           s.sim_rate = 1.0;
           s.stall = false;
           s.touchdown_fpm = -12.5;
         });
         f.airborne(20, 0);
       }},
      {"just after touchdown",
       [](Flight& f) { f.parked(2).taxi(20, 15).takeoff_roll().airborne(30, 900).touchdown(-210, 1.4); }},
      {"back on the ground a minute after the cruise, with no landing seen",
       [](Flight& f) {
         f.parked(2).taxi(20, 15).takeoff_roll().airborne(60, 1500).airborne(10, 0).gap(60).parked(3);
       },
       false, true},
      {"filed",
       [](Flight& f) {
         f.parked(2).taxi(20, 15).takeoff_roll().airborne(30, 900).touchdown(-150).taxi(10, 15).parked(5);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionState state = state_after(c.fly, c.file);
    EXPECT_EQ(state.discontinuity.has_value(), c.came_back);
    auto decoded = decode_session_state(encode_session_state(state));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_TRUE(decoded->pending_positions.empty());
    EXPECT_EQ(*decoded, without_pending(state));
  }
}

TEST(StateJson, NumbersThatAreNotFiniteSurvive) {
  SessionState state;
  state.vs_smoothed = std::numeric_limits<double>::quiet_NaN();
  state.block_off = std::numeric_limits<double>::infinity();
  state.counters.max_sim_rate = -std::numeric_limits<double>::infinity();
  FlightSample odd;
  odd.lat = std::numeric_limits<double>::quiet_NaN();
  state.last_sample = odd;
  auto decoded = decode_session_state(encode_session_state(state));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_TRUE(std::isnan(decoded->vs_smoothed));
  EXPECT_EQ(decoded->block_off, std::numeric_limits<double>::infinity());
  EXPECT_EQ(decoded->counters.max_sim_rate, -std::numeric_limits<double>::infinity());
  ASSERT_TRUE(decoded->last_sample);
  EXPECT_TRUE(std::isnan(decoded->last_sample->lat));
  // The lowest finite number, the spacing's start, is written exactly.
  EXPECT_EQ(decoded->last_position_t, std::numeric_limits<double>::lowest());
}

TEST(StateJson, TextThatIsNoStateGivesAReason) {
  const std::string whole = encode_session_state(state_after([](Flight& f) { f.parked(2).taxi(5, 15); }));
  struct Case {
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"an array", "[1,2]"},
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"an unknown phase", R"({"phase":"hovering"})"},
      {"a phase as a number", R"({"phase":3})"},
      {"a counter beyond 32 bits", R"({"counters":{"stall_count":4294967296}})"},
      {"a flight id of text", R"({"flight_id":"4711"})"},
      {"a sample of the wrong form", R"({"last_sample":{"t":true}})"},
      {"a window of numbers", R"({"recent_samples":[1,2,3]})"},
      {"a scored touchdown that isn't there", R"({"evidence":{"touchdowns":[],"scored":0}})"},
      {"an unknown scoring reason", R"({"evidence":{"scored_by":"guesswork"}})"},
      {"a lead-in sample cut short", R"({"evidence_lead_in":[[1765000000.0,360.0,-200.0]]})"},
      {"evidence samples of the wrong form", R"({"evidence":{"samples":{"t":1}}})"},
      {"a plan of the wrong form", R"({"plan":{"Pax":"many"}})"},
      {"a word for a number", R"({"vs_smoothed":"fast"})"},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_session_state(c.text);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_FALSE(decoded.error().empty());
  }
}

TEST(StateJson, PlansAndPointsComeBackEqual) {
  const FlightPlan plan = test_support::journal_plan();
  EXPECT_EQ(decode_flight_plan(encode_flight_plan(plan)), plan);
  const Position point{.t = 1765000123,
                       .lat = 50.0123457,
                       .lon = -8.5,
                       .alt_ft = 35000,
                       .gs_kts = 451,
                       .ias_kts = 260,
                       .vs_fpm = -12,
                       .hdg = 359,
                       .phase = "taxi in",
                       .on_ground = true};
  EXPECT_EQ(decode_position(encode_position(point)), point);
  EXPECT_FALSE(decode_position(R"({"t":"soon"})").has_value());
  EXPECT_FALSE(decode_position("{").has_value());
}

}  // namespace
}  // namespace pelmora
