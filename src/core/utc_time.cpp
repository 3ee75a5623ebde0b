/*
 * Breaks a count of seconds since 1970 into a UTC date and time of day.
 */
#include "core/utc_time.hpp"

#include <chrono>

namespace pelmora {

UtcTime utc_time(std::int64_t epoch_seconds) {
  using namespace std::chrono;
  const sys_seconds at{seconds(epoch_seconds)};
  // Rounds down rather than toward zero, so times before 1970 keep a non-negative time of day: -1
  // gives 1969-12-31 23:59:59.
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  return {.year = static_cast<int>(date.year()),
          .month = static_cast<unsigned>(date.month()),
          .day = static_cast<unsigned>(date.day()),
          .hour = static_cast<int>(time.hours().count()),
          .minute = static_cast<int>(time.minutes().count()),
          .second = static_cast<int>(time.seconds().count())};
}

}  // namespace pelmora
