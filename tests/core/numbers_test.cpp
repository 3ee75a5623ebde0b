#include "core/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmora {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Rounding, HalvesToEvenAndAwayFromZero) {
  struct Case {
    double x, even, away;
  };
  const Case cases[] = {{2.5, 2, 3},  {3.5, 4, 4},  {-2.5, -2, -3},       {-0.5, -0.0, -1},
                        {0.49, 0, 0}, {1.51, 2, 2}, {-712.4, -712, -712}, {1234.5, 1234, 1235}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(round_half_even(c.x), c.even);
    EXPECT_EQ(round_half_away(c.x), c.away);
  }
  EXPECT_TRUE(std::isnan(round_half_even(nan)));
}

TEST(Rounding, Decimals) {
  EXPECT_DOUBLE_EQ(round_decimals(1.125, 2), 1.12);
  EXPECT_DOUBLE_EQ(round_decimals(1.004, 2), 1.0);
  EXPECT_DOUBLE_EQ(round_decimals(51.4700225, 6), 51.470022);
  EXPECT_DOUBLE_EQ(round_decimals(1.236, 2), 1.24);
  EXPECT_TRUE(std::isnan(round_decimals(nan, 2)));
}

TEST(Clamping, TruncatesClampsAndMapsNanToZero) {
  EXPECT_EQ(to_i32_clamped(12.9), 12);
  EXPECT_EQ(to_i32_clamped(-12.9), -12);
  EXPECT_EQ(to_i32_clamped(nan), 0);
  EXPECT_EQ(to_i32_clamped(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(to_i32_clamped(-3e9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(to_i32_clamped(inf), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(to_i64_clamped(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(to_i64_clamped(-inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(to_i64_clamped(1765000000.75), 1765000000);
}

TEST(FormatThousands, GroupsAndRoundsHalfAway) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {{1234567.5, "1,234,568"},
                        {-1500, "-1,500"},
                        {0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {1234.5, "1,235"},
                        {-7.5, "-8"},
                        {-0.4, "0"},
                        {5.4, "5"},
                        {nan, "0"},
                        {100000, "100,000"},
                        {1e20, "100,000,000,000,000,000,000"},
                        // Figures no one reads digit by digit: a site's revenue of 1e300.
                        {123'456'789'012'345'678'901.0, "123,456,789,012,345,683,968"},
                        {1e21, "1e+21"},
                        {1e300, "1e+300"},
                        {-1.2345e40, "-1.23e+40"},
                        {std::numeric_limits<double>::max(), "1.8e+308"},
                        {inf, "inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_thousands(c.x), c.text);
  }
}

TEST(ShortestDecimal, ReadsBackAsTheSameNumber) {
  EXPECT_EQ(shortest_decimal(2.0), "2");
  EXPECT_EQ(shortest_decimal(1.5), "1.5");
  EXPECT_EQ(shortest_decimal(1.12), "1.12");
  EXPECT_EQ(shortest_decimal(0.1), "0.1");
  EXPECT_EQ(fixed_decimals(1.24, 2), "1.24");
  EXPECT_EQ(fixed_decimals(1.0, 2), "1.00");
  EXPECT_EQ(fixed_decimals(10.0 / 3.0, 1), "3.3");
}

}  // namespace
}  // namespace pelmora
