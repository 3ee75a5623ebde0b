// The stand-in's scripted flights, judged by the real flight session exactly as a
// tracked flight would be: samples at 5 a second through the X-Plane sample builder.
#include "xplane/flight_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "core/geo.hpp"
#include "session/flight_session.hpp"
#include "sim/xplane/dataref_values.hpp"
#include "sim/xplane/xplane_sample.hpp"

namespace pelmora::tools {
namespace {

constexpr double heathrow_lat = 51.4700;
constexpr double heathrow_lon = -0.4543;
constexpr double northolt_lat = 51.5530;
constexpr double northolt_lon = -0.4182;
constexpr double sample_step_s = 0.2;
constexpr double first_sample_t = 1'765'000'000.0;

struct Flown {
  FlightSession session;
  std::vector<Phase> phases{Phase::Boarding};
  std::vector<std::string> lines;
  double farthest_before_takeoff_nm = 0.0;
  double largest_step_excess_m = -1e9;  // distance moved beyond what the ground speed covers
  FlightSample last;
};

// Feeds the script from `offset_s` on, one sample per 0.2 s, until well after its end.
Flown fly(const FlightScript& script, double offset_s) {
  Flown flown;
  xplane::DatarefValues values;
  std::optional<FlightSample> previous;
  const auto samples = static_cast<int>((script.duration_s() + 10.0) / sample_step_s);
  for (int i = 0; i <= samples; ++i) {
    const double elapsed = offset_s + i * sample_step_s;
    const DatarefFrame frame = script.values_at(elapsed);
    for (std::size_t d = 0; d < frame.size(); ++d) values.set(static_cast<std::int32_t>(d), frame[d]);
    EXPECT_TRUE(xplane::sample_due(values));
    const FlightSample sample = xplane::build_sample(values, first_sample_t + elapsed);

    flown.session.update(sample);
    for (const SessionEvent& event : flown.session.events()) {
      if (const auto* phase = std::get_if<Phase>(&event.value)) flown.phases.push_back(*phase);
    }
    flown.session.drain_events();

    if (!flown.session.state().took_off && sample.on_ground) {
      flown.farthest_before_takeoff_nm =
          std::max(flown.farthest_before_takeoff_nm,
                   great_circle_nm(heathrow_lat, heathrow_lon, sample.lat, sample.lon));
    }
    if (previous) {
      const double moved_m = great_circle_nm(previous->lat, previous->lon, sample.lat, sample.lon) * 1852.0;
      const double covered_m = std::max(previous->gs_kts, sample.gs_kts) * 1852.0 / 3600.0 * sample_step_s;
      flown.largest_step_excess_m = std::max(flown.largest_step_excess_m, moved_m - covered_m);
    }
    previous = sample;
  }
  flown.lines = flown.session.log_lines();
  flown.last = *previous;
  return flown;
}

TEST(FlightScriptTest, EveryProfileFliesAWholeCleanFlight) {
  struct Case {
    std::string_view name;
    FlightProfile profile;
    double hold_parked_s;
    double offset_s;  // where the 5-a-second samples fall between the script's steps
  };
  const Case cases[] = {
      {"demo", demo_profile(), 5.0, 0.0},
      {"demo, samples between steps", demo_profile(), 5.0, 0.137},
      {"quick", quick_profile(), 5.0, 0.0},
      {"quick, no wait at the stand", quick_profile(), 0.0, 0.05},
  };
  const std::vector<Phase> every_phase = {Phase::Boarding, Phase::Taxi,   Phase::Takeoff,
                                          Phase::Climb,    Phase::Cruise, Phase::Descent,
                                          Phase::Landed,   Phase::TaxiIn, Phase::Arrived};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlightScript script(c.profile, c.hold_parked_s);
    const Flown flown = fly(script, c.offset_s);
    const SessionState& s = flown.session.state();

    EXPECT_EQ(flown.phases, every_phase);
    ASSERT_TRUE(s.landing);
    EXPECT_LE(s.landing->fpm, -100);
    EXPECT_GE(s.landing->fpm, -250);
    EXPECT_NEAR(s.landing->g, 1.2, 0.05);
    EXPECT_GE(s.landing->pitch, 2.0);
    EXPECT_LE(s.landing->pitch, 8.0);

    EXPECT_FALSE(s.counters.slew_used);
    EXPECT_FALSE(s.counters.crashed);
    EXPECT_EQ(s.counters.stall_count, 0);
    EXPECT_EQ(s.counters.overspeed_seconds, 0);
    EXPECT_EQ(s.counters.speed_below_10k_seconds, 0);
    EXPECT_EQ(s.counters.sim_rate_seconds, 0);
    EXPECT_EQ(s.counters.max_sim_rate, 1.0);
    for (const std::string& line : flown.lines) EXPECT_EQ(line.find("jumped"), std::string::npos) << line;

    ASSERT_TRUE(s.block_off);
    ASSERT_TRUE(s.block_on);
    EXPECT_GE(*s.block_off, first_sample_t + c.hold_parked_s);
    EXPECT_LE(*s.block_on, first_sample_t + script.duration_s() + sample_step_s);
    ASSERT_TRUE(s.fuel_used_kg);
    EXPECT_GT(*s.fuel_used_kg, 0.0);

    // positions follow from the speeds: no step goes further than the ground speed
    // allows (a metre for the float positions X-Plane sends)
    EXPECT_LE(flown.largest_step_excess_m, 1.0);
    EXPECT_LE(flown.farthest_before_takeoff_nm, 1.0);
    EXPECT_TRUE(flown.last.on_ground);
    EXPECT_TRUE(flown.last.parking_brake);
    EXPECT_EQ(flown.last.gs_kts, 0.0);
  }
}

TEST(FlightScriptTest, TheDemoLandsAndParksAtNortholt) {
  const FlightScript script(demo_profile(), 5.0);
  const AircraftState end = script.state_at(script.duration_s());
  EXPECT_LT(great_circle_nm(northolt_lat, northolt_lon, end.lat_deg, end.lon_deg), 1.0);
  EXPECT_NEAR(end.alt_ft, 38.0 * 3.28084, 1.0);

  const auto touchdown = std::find_if(script.states().begin(), script.states().end(),
                                      [](const AircraftState& s) { return s.stage == Stage::Rollout; });
  ASSERT_NE(touchdown, script.states().end());
  // past Northolt's runway 07 threshold, with room left to stop on the 1,684 m runway
  const double from_threshold_m =
      great_circle_nm(51.55066, -0.42977, touchdown->lat_deg, touchdown->lon_deg) * 1852.0;
  EXPECT_GT(from_threshold_m, 200.0);
  EXPECT_LT(from_threshold_m, 1000.0);
  EXPECT_NEAR(touchdown->heading_deg, 72.0, 0.5);

  const auto highest = std::max_element(script.states().begin(), script.states().end(),
                                        [](const auto& a, const auto& b) { return a.alt_ft < b.alt_ft; });
  EXPECT_GT(highest->alt_ft, 800.0);
  EXPECT_LT(highest->ias_kts, 250.0);
}

TEST(FlightScriptTest, ValuesComeInXPlaneUnitsAndStayParkedAfterTheEnd) {
  using namespace xplane::dataref;
  const FlightScript script(demo_profile(), 5.0);

  const DatarefFrame parked = script.values_at(0.0);
  EXPECT_NEAR(parked[latitude], 51.4713f, 1e-4);
  EXPECT_NEAR(parked[longitude], -0.4530f, 1e-4);
  EXPECT_NEAR(parked[elevation_m], 25.0f, 0.1);
  EXPECT_EQ(parked[groundspeed_mps], 0.0f);
  EXPECT_EQ(parked[onground_any], 1.0f);
  EXPECT_EQ(parked[parking_brake_ratio], 1.0f);
  EXPECT_EQ(parked[engine_running], 1.0f);
  EXPECT_EQ(parked[sim_speed], 1.0f);
  EXPECT_EQ(parked[ground_speed_multiplier], 1.0f);
  EXPECT_EQ(parked[paused], 0.0f);
  EXPECT_EQ(parked[gforce_normal], 1.0f);
  EXPECT_GT(parked[m_fuel_total], 1000.0f);

  // in the climb: metres per second against indicated knots, metres against feet
  const auto climbing =
      std::find_if(script.states().begin(), script.states().end(),
                   [](const AircraftState& s) { return s.stage == Stage::Climb && s.alt_ft > 500.0; });
  ASSERT_NE(climbing, script.states().end());
  const DatarefFrame climb = dataref_values(*climbing);
  EXPECT_NEAR(climb[groundspeed_mps] * 1.943844, climbing->gs_kts, 0.01);
  EXPECT_NEAR(climb[indicated_airspeed], climbing->gs_kts, climbing->gs_kts * 0.03);
  EXPECT_NEAR(climb[elevation_m] * 3.28084, climbing->alt_ft, 0.01);
  EXPECT_GT(climb[vh_ind_fpm], 1500.0f);
  EXPECT_EQ(climb[onground_any], 0.0f);
  EXPECT_EQ(climb[parking_brake_ratio], 0.0f);

  EXPECT_TRUE(script.ended(script.duration_s()));
  EXPECT_FALSE(script.ended(script.duration_s() - 1.0));
  EXPECT_EQ(script.values_at(script.duration_s() + 600.0), script.values_at(script.duration_s()));
  EXPECT_EQ(script.values_at(-3.0), script.values_at(0.0));
}

}  // namespace
}  // namespace pelmora::tools
