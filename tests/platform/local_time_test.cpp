// The local clock as the pilot reads it: an arrival time agrees with the log's
// clock, and a time that is none reads as "–" instead of garbage.
#include "platform/local_time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace pelmora {
namespace {

TEST(LocalTime, HoursAndMinutesAgreeWithTheLogClock) {
  // Read around the minute's turn, one of the two clocks agrees.
  const std::string before = local_time_hms().substr(0, 5);
  const std::string now = local_time_hm(static_cast<double>(std::time(nullptr)));
  const std::string after = local_time_hms().substr(0, 5);
  EXPECT_TRUE(now == before || now == after) << now << " between " << before << " and " << after;

  // Whole hours on keep the minutes, whatever the time zone.
  const double t = 1'765'000'000.0;
  EXPECT_EQ(local_time_hm(t).substr(3), local_time_hm(t + 3 * 3600.0).substr(3));
  EXPECT_NE(local_time_hm(t), local_time_hm(t + 60.0));
  EXPECT_EQ(local_time_hm(t).size(), 5u);
}

TEST(LocalTime, NoTimeReadsAsADash) {
  for (const double t : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(local_time_hm(t), "–");
  }
}

}  // namespace
}  // namespace pelmora
