// The local wall-clock time as the pilot reads it in logs.
#pragma once

#include <string>

namespace pelmora {

// "%H:%M:%S" in the local time zone.
std::string local_time_hms();

}  // namespace pelmora
