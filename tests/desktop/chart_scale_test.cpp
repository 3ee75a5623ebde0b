// Chart axes read in round numbers, whatever the data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "ui/chart_scale.hpp"

namespace pelmora::ui {
namespace {

using ::testing::ElementsAreArray;

TEST(ChartScale, RoundAxes) {
  struct Case {
    std::string_view name;
    double low;
    double high;
    int max_steps;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {"a descent to touchdown", -712.4, 35.0, 5, {-800, -600, -400, -200, 0, 200}},
      {"a load factor", 0.93, 1.41, 5, {0.8, 1.0, 1.2, 1.4, 1.6}},
      {"a cruise level", 0.0, 35'000.0, 5, {0, 10'000, 20'000, 30'000, 40'000}},
      {"a flat line is widened around it", 1.0, 1.0, 5, {0.0, 0.5, 1.0, 1.5, 2.0}},
      {"ends the wrong way round", 10.0, 0.0, 6, {0, 2, 4, 6, 8, 10}},
      {"no data", NAN, INFINITY, 5, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AxisScale scale = round_axis(c.low, c.high, c.max_steps);
    ASSERT_EQ(scale.ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(scale.ticks[i], c.ticks[i], 1e-9) << i;
    EXPECT_LE(static_cast<int>(scale.ticks.size()), c.max_steps + 1);
    if (std::isfinite(c.low) && std::isfinite(c.high)) {
      EXPECT_LE(scale.low, std::min(c.low, c.high));
      EXPECT_GE(scale.high, std::max(c.low, c.high));
    }
  }
}

TEST(ChartScale, TickAndTimeTexts) {
  EXPECT_EQ(tick_text(-1000, 200), "-1,000");
  EXPECT_EQ(tick_text(0, 200), "0");
  EXPECT_EQ(tick_text(1.2, 0.2), "1.2");
  EXPECT_EQ(tick_text(0.05, 0.05), "0.05");
  EXPECT_EQ(elapsed_text(0, false), "0:00");
  EXPECT_EQ(elapsed_text(2 * 3600 + 17 * 60 + 40, false), "2:17");
  EXPECT_EQ(elapsed_text(95, true), "1:35");
  EXPECT_EQ(elapsed_text(-300, false), "-0:05");
  EXPECT_EQ(elapsed_text(NAN, false), "–");
}

}  // namespace
}  // namespace pelmora::ui
