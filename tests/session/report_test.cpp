#include <gtest/gtest.h>

#include <limits>

#include "core/json.hpp"
#include "session/flight_session.hpp"
#include "support/flight_stream.hpp"

namespace pelmora {
namespace {

using test_support::feed;
using test_support::Flight;
using test_support::flight_start_t;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

SessionState filed_state() {
  SessionState state;
  state.block_off = 1765000000.75;
  state.block_on = 1765003600.5;
  state.fuel_used_kg = 1234.5;
  state.sim_key = "msfs";
  state.landing = Landing{-212, 1.24, 2.5};
  state.counters.max_sim_rate = 2;
  state.counters.sim_rate_seconds = 10;
  state.counters.time_skipped_seconds = 30;
  state.counters.overspeed_seconds = 3;
  state.counters.stall_count = 1;
  FlightSample last;
  last.t = 1765003600.5;
  last.lat = 50.123456789;
  last.lon = 8.5;
  state.last_sample = last;
  FlightSample point = last;
  point.t = 1765000100.9;
  point.alt_ft = 3000.4;
  point.gs_kts = 250;
  point.ias_kts = 240.5;
  point.vs_fpm = 1500;
  point.hdg = -1;
  state.pending_positions.push_back(make_position(point, Phase::Climb));
  return state;
}

FlightSession filed_flight() {
  return FlightSession(filed_state(), nullptr);
}

TEST(Report, IsCompactWithSortedKeys) {
  EXPECT_EQ(to_compact_json(filed_flight().build_report()),
            R"({"block_off":1765000000,"block_on":1765003600,"final":{"lat":50.123456789,"lon":8.5},)"
            R"("flags":{"crashed":false,"max_sim_rate":2.0,"overspeed_seconds":3,"sim_rate_seconds":10,)"
            R"("slew_used":false,"speed_below_10k_seconds":0,"stall_count":1,"time_skipped_seconds":30},)"
            R"("fuel_used_kg":1234.5,"landing":{"fpm":-212,"g":1.24,"pitch":2.5},)"
            R"("points":[{"alt_ft":3000,"gs_kts":250,"hdg":359,"ias_kts":240,"lat":50.123457,"lon":8.5,)"
            R"("on_ground":false,"phase":"climb","t":1765000100,"vs_fpm":1500}],"sim":"msfs"})");
}

TEST(Report, BeforeTakeOffCarriesNullsAndInitialFigures) {
  Flight flight;
  flight.parked(2.25);
  FlightSession session;
  session.set_sim_key("auto");
  feed(session, flight);
  const Json report = session.build_report();
  EXPECT_TRUE(report["block_off"].is_null());
  EXPECT_EQ(report["block_on"], static_cast<std::int64_t>(flight_start_t + 2));
  EXPECT_TRUE(report["fuel_used_kg"].is_null());
  EXPECT_TRUE(report["landing"].is_null());
  EXPECT_TRUE(report["sim"].is_null());
  EXPECT_EQ(report["flags"],
            Json::parse(R"({"crashed":false,"max_sim_rate":1.0,"overspeed_seconds":0,)"
                        R"("sim_rate_seconds":0,"slew_used":false,"speed_below_10k_seconds":0,)"
                        R"("stall_count":0,"time_skipped_seconds":0})"));
  EXPECT_TRUE(report["flags"]["max_sim_rate"].is_number_float());
  EXPECT_EQ(report["final"]["lat"], 50.0);
  ASSERT_EQ(report["points"].size(), 1u);
  EXPECT_TRUE(report["points"][0]["t"].is_number_integer());
}

TEST(Report, WithoutAnySampleEndsAtTheWallClock) {
  FlightSession session;
  session.set_wall_clock([] { return 1765009999.9; });
  const Json report = session.build_report();
  EXPECT_EQ(report["block_on"], 1765009999);
  EXPECT_TRUE(report["final"].is_null());
  EXPECT_EQ(report["points"], Json::array());
  EXPECT_EQ(report["sim"], "");
}

TEST(Report, UnwritableNumbersBecomeNull) {
  SessionState state = filed_state();
  state.block_off = 1e300;
  state.fuel_used_kg = nan;
  state.landing = Landing{0, inf, nan};
  state.counters.max_sim_rate = inf;
  state.last_sample->lat = nan;
  state.last_sample->lon = -inf;
  FlightSample odd;
  odd.t = nan;
  odd.lat = inf;
  odd.lon = nan;
  odd.alt_ft = 1e12;
  odd.gs_kts = nan;
  state.pending_positions.push_back(make_position(odd, Phase::TaxiIn));
  const Json report = FlightSession(state, nullptr).build_report();
  EXPECT_EQ(report["block_off"], std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(report["fuel_used_kg"].is_null());
  EXPECT_TRUE(report["landing"]["g"].is_null());
  EXPECT_TRUE(report["landing"]["pitch"].is_null());
  EXPECT_TRUE(report["flags"]["max_sim_rate"].is_null());
  EXPECT_EQ(report["final"], Json::parse(R"({"lat":null,"lon":null})"));
  const Json& p = report["points"][1];
  EXPECT_EQ(p, Json::parse(R"({"alt_ft":2147483647,"gs_kts":0,"hdg":0,"ias_kts":0,"lat":null,"lon":null,)"
                           R"("on_ground":false,"phase":"taxi in","t":0,"vs_fpm":0})"));
  EXPECT_TRUE(parse_json(to_compact_json(report)));
}

TEST(Report, PointsArePendingPositionsInOrder) {
  Flight flight;
  flight.taxi(1, 20).airborne(25, 1000);
  FlightSession session;
  feed(session, flight);
  const Json report = session.build_report();
  ASSERT_EQ(report["points"].size(), session.state().pending_positions.size());
  for (std::size_t i = 0; i < session.state().pending_positions.size(); ++i) {
    EXPECT_EQ(report["points"][i], position_to_json(session.state().pending_positions[i]));
  }
}

}  // namespace
}  // namespace pelmora
