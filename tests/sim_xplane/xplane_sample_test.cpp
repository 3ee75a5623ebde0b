#include "sim/xplane/xplane_sample.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
                                              {dataref::parking_brake_ratio, c.value},
                                              {dataref::engine_running, c.value}}),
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

TEST(XPlaneSample, DueOnceSeventeenDatarefsArrivedAndRunning) {
  struct Case {
    std::string_view name;
    std::int32_t received;  // indices 0 .. received-1
    std::optional<float> paused;
    bool due;
  };
  const Case cases[] = {
      {"sixteen", 16, std::nullopt, false},
      {"seventeen without paused", 17, std::nullopt, true},
      {"sixteen plus paused", 16, 0.0f, true},
      {"running", 18, 0.49f, true},
      {"paused", 18, 0.5f, false},
      {"NaN counts as paused", 18, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatarefValues values;
    for (std::int32_t i = 0; i < c.received; ++i) values.set(i, 1.0f);
    if (c.paused) values.set(dataref::paused, *c.paused);
    EXPECT_EQ(sample_due(values), c.due);
  }
}

}  // namespace
}  // namespace pelmora::xplane
