// A moment as the calendar and the clock show it in UTC, for the texts and file
// names that print one.
#pragma once

#include <cstdint>

namespace pelmora {

struct UtcTime {
  int year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

UtcTime utc_time(std::int64_t epoch_seconds);

}  // namespace pelmora
