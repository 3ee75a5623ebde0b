// Stamping the bridge's samples: the clock here decides, the bridge's only orders
// and spaces.
#include "sim/bridge/bridge_sample_clock.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace pelmora::bridge {
namespace {

struct Arrival {
  double bridge_t;
  double arrival_s;
  SampleTime verdict;
  double stamp = 0.0;  // when stamped
};

TEST(BridgeSampleClock, StampsFollowTheClockHere) {
  constexpr double here = 1'800'000'000.0;
  constexpr double recorded = 1'700'000'000.0;  // the bridge's clock, long ago
  struct Case {
    std::string_view name;
    std::vector<Arrival> arrivals;
    SampleClockLimits limits{};
  };
  const SampleClockLimits paired{.max_skew_s = 300.0};
  const Case cases[] = {
      {"a live bridge: stamped on arrival",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 0.2, here + 0.2, SampleTime::Stamped, here + 0.2},
        {recorded + 0.4, here + 0.4, SampleTime::Stamped, here + 0.4}}},
      {"a recording sent ten times faster: the flight takes the time it takes here",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 1.0, here + 0.1, SampleTime::Stamped, here + 0.1},
        {recorded + 2.0, here + 0.2, SampleTime::Stamped, here + 0.2}}},
      {"held back on the way and arriving together: spaced as the bridge spaced them",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 0.2, here + 0.6, SampleTime::Stamped, here + 0.2},
        {recorded + 0.4, here + 0.6, SampleTime::Stamped, here + 0.4},
        {recorded + 0.6, here + 0.6, SampleTime::Stamped, here + 0.6}}},
      {"a bridge whose clock runs slow lags the clock here by a second at most",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 0.1, here + 2.0, SampleTime::Stamped, here + 1.0},
        {recorded + 0.2, here + 2.5, SampleTime::Stamped, here + 1.5}}},
      {"one overtaken on the way is stale; the next goes on",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 0.4, here + 0.4, SampleTime::Stamped, here + 0.4},
        {recorded + 0.2, here + 0.45, SampleTime::Stale},
        {recorded + 0.4, here + 0.5, SampleTime::Stale},
        {recorded + 0.6, here + 0.6, SampleTime::Stamped, here + 0.6}}},
      {"a time no clock gives, and a jump far ahead or back, are out of line",
       {{recorded, here, SampleTime::Stamped, here},
        {1e18, here + 0.2, SampleTime::OutOfLine},
        {-1.0, here + 0.2, SampleTime::OutOfLine},
        {recorded + 3600.0, here + 0.4, SampleTime::OutOfLine},
        {recorded - 60.0, here + 0.4, SampleTime::OutOfLine},
        {recorded + 0.6, here + 0.6, SampleTime::Stamped, here + 0.6}}},
      {"the first sample of a run is out of line too when its time is impossible",
       {{1e18, here, SampleTime::OutOfLine}, {recorded, here + 0.2, SampleTime::Stamped, here + 0.2}}},
      {"a bridge clock set anew is taken afresh once no sample has been taken for a while",
       {{recorded, here, SampleTime::Stamped, here},
        {recorded + 7200.0, here + 0.2, SampleTime::OutOfLine},
        {recorded + 7200.2, here + 3.5, SampleTime::Stamped, here + 3.5},
        {recorded + 7200.4, here + 3.7, SampleTime::Stamped, here + 3.7}}},
      {"paired: a bridge whose clock is far from this one's is refused, whatever its steps",
       {{recorded, here, SampleTime::FarOff},
        {recorded + 0.2, here + 0.2, SampleTime::FarOff},
        {here - 301.0, here + 0.4, SampleTime::FarOff},
        {here + 299.0, here + 0.6, SampleTime::Stamped, here + 0.6},
        {here + 299.2, here + 0.8, SampleTime::Stamped, here + 0.8}},
       paired},
      {"paired: a few minutes behind still flies",
       {{here - 290.0, here, SampleTime::Stamped, here},
        {here - 289.8, here + 0.2, SampleTime::Stamped, here + 0.2}},
       paired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeSampleClock clock(c.limits);
    for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
      SCOPED_TRACE(i);
      const Arrival& a = c.arrivals[i];
      const StampedTime stamped = clock.stamp(a.bridge_t, a.arrival_s);
      EXPECT_EQ(stamped.verdict, a.verdict);
      if (a.verdict == SampleTime::Stamped) {
        EXPECT_DOUBLE_EQ(stamped.t, a.stamp);
      }
    }
  }
}

TEST(BridgeSampleClock, ANewRunStartsAfreshButStampsNeverGoBack) {
  BridgeSampleClock clock;
  EXPECT_DOUBLE_EQ(clock.stamp(500.0, 1000.0).t, 1000.0);
  EXPECT_DOUBLE_EQ(clock.stamp(500.2, 1000.2).t, 1000.2);
  // the restarted bridge's clock is nowhere near the last run's
  clock.new_run();
  const StampedTime first = clock.stamp(90.0, 1001.0);
  ASSERT_EQ(first.verdict, SampleTime::Stamped);
  EXPECT_DOUBLE_EQ(first.t, 1001.0);
  EXPECT_DOUBLE_EQ(clock.stamp(90.2, 1001.2).t, 1001.2);
}

}  // namespace
}  // namespace pelmora::bridge
