// Local time on Windows.
#include <windows.h>

#include <cstdio>

#include "platform/local_time.hpp"

namespace pelmora {

std::string local_time_hms() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", static_cast<unsigned>(now.wHour),
                              static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace pelmora
