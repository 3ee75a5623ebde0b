// The local wall-clock time as the pilot reads it in logs.
#pragma once

#include <string>

namespace pelmora {

// "%H:%M:%S" in the local time zone.
std::string local_time_hms();

// "%H:%M" of a UNIX time in the local time zone; "–" for one that is no time.
std::string local_time_hm(double unix_s);

// "%H:%M:%S" of a UNIX time in the local time zone; "–" for one that is no time.
std::string local_time_hms(double unix_s);

}  // namespace pelmora
