#include "sim/xplane/xplane_sample.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace pelmora::xplane {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

DatarefValues with(std::initializer_list<std::pair<std::int32_t, float>> pairs) {
  DatarefValues values;
  for (auto [index, value] : pairs) values.set(index, value);
  return values;
}

TEST(XPlaneSample, SimRateIsTheFasterClockAndNeverBelowRealTime) {
  struct Case {
    std::string_view name;
    DatarefValues values;
    double rate;
  };
  const Case cases[] = {
      {"ground speed multiplier wins", with({{dataref::sim_speed, 1}, {dataref::ground_speed_multiplier, 4}}),
       4},
      {"time compression wins", with({{dataref::sim_speed, 8}, {dataref::ground_speed_multiplier, 2}}), 8},
      {"both zero", with({{dataref::sim_speed, 0}, {dataref::ground_speed_multiplier, 0}}), 1},
      {"slow motion", with({{dataref::sim_speed, 0.25f}, {dataref::ground_speed_multiplier, 0.5f}}), 1},
      {"NaN multiplier ignored", with({{dataref::sim_speed, 2}, {dataref::ground_speed_multiplier, nan}}), 2},
      {"both NaN", with({{dataref::sim_speed, nan}, {dataref::ground_speed_multiplier, nan}}), 1},
      {"neither received", with({}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_sample(c.values, 0.0).sim_rate, c.rate);
  }
}

TEST(XPlaneSample, MissingValuesReadZeroButGReadsOneUntilItArrives) {
  const FlightSample before = build_sample(with({{dataref::latitude, 10}}), 5.0);
  EXPECT_EQ(before.t, 5.0);
  EXPECT_EQ(before.g, 1.0);
  EXPECT_EQ(before.lon, 0.0);
  EXPECT_EQ(before.fuel_kg, 0.0);
  EXPECT_EQ(build_sample(with({{dataref::gforce_normal, 0}}), 0.0).g, 0.0);
}

TEST(XPlaneSample, FlagsNeedMoreThanHalfAndNaNIsOff) {
  struct Case {
    float value;
    bool on;
  };
  for (const Case c :
       {Case{0.5f, false}, Case{0.51f, true}, Case{1.0f, true}, Case{nan, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.value);
    const FlightSample s = build_sample(with({{dataref::onground_any, c.value},
                                              {dataref::over_vne, c.value},
                                              {dataref::stall_warning, c.value},
                                              {dataref::has_crashed, c.value},
                                              {dataref::parkbrake, c.value},
                                              {dataref::first_engine_running, c.value}}),
                                        0.0);
    EXPECT_EQ(s.on_ground, c.on);
    EXPECT_EQ(s.overspeed, c.on);
    EXPECT_EQ(s.stall, c.on);
    EXPECT_EQ(s.crashed, c.on);
    EXPECT_EQ(s.parking_brake, c.on);
    EXPECT_EQ(s.engine_running, c.on);
    EXPECT_FALSE(s.slew);
    EXPECT_FALSE(s.touchdown_fpm);
  }
}

TEST(XPlaneSample, AnyEngineTheAircraftHasCounts) {
  constexpr std::int32_t first = dataref::first_engine_running;
  struct Case {
    std::string_view name;
    std::optional<float> engine_count;
    std::vector<std::pair<std::int32_t, float>> running;  // engine number from 0, value
    bool engine_running;
  };
  const Case cases[] = {
      {"twin on its second engine", 2, {{0, 0}, {1, 1}}, true},
      {"twin with both shut down", 2, {{0, 0}, {1, 0}}, false},
      {"single on its engine", 1, {{0, 1}}, true},
      {"an element beyond the aircraft's engines is not an engine", 2, {{0, 0}, {1, 0}, {5, 1}}, false},
      {"four-engine aircraft on its fourth", 4, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}, true},
      {"count unknown: any element", std::nullopt, {{0, 0}, {7, 1}}, true},
      {"count 0: any element", 0, {{0, 0}, {15, 1}}, true},
      {"count beyond X-Plane's array: any element", 40, {{0, 0}, {9, 1}}, true},
      {"count NaN: any element", nan, {{0, 0}, {1, 1}}, true},
      {"nothing received", std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatarefValues values;
    if (c.engine_count) values.set(dataref::num_engines, *c.engine_count);
    for (auto [engine, value] : c.running) values.set(first + engine, value);
    EXPECT_EQ(build_sample(values, 0.0).engine_running, c.engine_running);
  }
}

TEST(XPlaneSample, DueOnceAllButTwoOfTheSingleValuesAndTheFirstEngineArrivedAndRunning) {
  constexpr auto scalars = static_cast<std::int32_t>(scalar_dataref_count);
  struct Case {
    std::string_view name;
    std::int32_t missing_scalars;  // from the end of the single values, paused kept apart
    bool first_engine;
    std::optional<float> paused;
    bool due;
    float replay = 0.0f;
  };
  const Case cases[] = {
      {"three missing", 3, true, std::nullopt, false},
      {"two missing, one of them paused", 2, true, std::nullopt, true},
      {"two missing and paused arrived", 2, true, 0.0f, true},
      {"all but the first engine", 0, false, 0.0f, false},
      {"running", 0, true, 0.49f, true},
      {"paused", 0, true, 0.5f, false},
      {"NaN counts as paused", 0, true, nan, false},
      {"in a replay", 0, true, 0.0f, false, 1.0f},
      {"a NaN replay counts as one", 0, true, 0.0f, false, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatarefValues values;
    std::int32_t left_out = c.paused ? c.missing_scalars : c.missing_scalars - 1;
    for (std::int32_t slot = scalars - 1; slot >= 0; --slot) {
      if (slot == dataref::paused) continue;
      if (left_out > 0) {
        --left_out;
        continue;
      }
      values.set(slot, slot == dataref::is_in_replay ? c.replay : 1.0f);
    }
    if (c.paused) values.set(dataref::paused, *c.paused);
    if (c.first_engine) values.set(dataref::first_engine_running, 1.0f);
    // the other engines' elements never make up for a missing single value
    for (std::int32_t engine = 1; engine < dataref::engine_slots; ++engine)
      values.set(dataref::first_engine_running + engine, 0.0f);
    EXPECT_EQ(sample_due(values), c.due);
  }
}

}  // namespace
}  // namespace pelmora::xplane
