// Local time on Windows.
#include <windows.h>

#include <cmath>
#include <cstdint>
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

namespace {

std::string local_time_of(double unix_s, bool seconds) {
  // FILETIME counts 100 ns steps from 1601; a value far out of range is no time.
  constexpr double unix_epoch_s = 11644473600.0;
  if (!std::isfinite(unix_s) || unix_s < -unix_epoch_s || unix_s > 1e12) return "–";
  const auto ticks = static_cast<std::uint64_t>((std::floor(unix_s) + unix_epoch_s) * 1e7);
  FILETIME utc_file{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&utc_file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return "–";
  }
  char buf[16];
  const int n =
      seconds ? std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", static_cast<unsigned>(local.wHour),
                              static_cast<unsigned>(local.wMinute), static_cast<unsigned>(local.wSecond))
              : std::snprintf(buf, sizeof buf, "%02u:%02u", static_cast<unsigned>(local.wHour),
                              static_cast<unsigned>(local.wMinute));
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string local_time_hm(double unix_s) {
  return local_time_of(unix_s, false);
}

std::string local_time_hms(double unix_s) {
  return local_time_of(unix_s, true);
}

}  // namespace pelmora
